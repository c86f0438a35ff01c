// The line protocol between board-server and board-sim over a Unix stream socket.
//
// One message per line, words separated by single spaces. board-sim sends:
//   hello board-sim 1                      greeting with the protocol version
//   event KEY=VALUE ...                    a device event; keys action, subsystem, devtype,
//                                          devnode, devpath, idVendor, idProduct, product (those
//                                          of the USB device), dev (board number), tty (slave of
//                                          a serial board's pseudo-terminal); values are
//                                          percent-encoded, a missing key is an absent field
//   input DEV HEX ...                      a HID input report of board DEV, header bytes included
// board-server sends:
//   write DEV HEX ...                      a HID output report to board DEV
// Either side ignores lines whose first word it does not know, so kinds and messages can be added.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace simproto {

constexpr int kVersion = 1;

std::string EncodeValue(const std::string& text);
std::string DecodeValue(const std::string& text);

// "01 AB ..." (upper case, one space between bytes).
std::string HexBytes(const uint8_t* data, size_t length);
// Parses words of one or two hex digits; false on anything else.
bool ParseHexBytes(const std::vector<std::string>& words, size_t first, std::vector<uint8_t>* out);

std::vector<std::string> SplitWords(const std::string& line);

// "KEY=VALUE" words from index first on; words without '=' are skipped.
std::map<std::string, std::string> ParseFields(const std::vector<std::string>& words, size_t first);
std::string FormatFields(const std::map<std::string, std::string>& fields);

// Splits complete lines off a receive buffer; what follows the last line end stays in it.
std::vector<std::string> TakeLines(std::string* buffer);

}  // namespace simproto
