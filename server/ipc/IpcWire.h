// The framing of the toolkit's TCP IPC messages, as far as the loopback guard must know it.
//
// A message is a code byte followed by fields: a string is a 32-bit little-endian length and that
// many UTF-8 bytes, data is a 32-bit little-endian length and that many bytes, a format is one byte.
// The guard checks each message a client sends before the toolkit sees it: the toolkit reads a
// message synchronously once it has started, and sizes its buffers from the lengths given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ipcwire {

enum Code : std::uint8_t {
  kExecute = 1,
  kRequest = 2,
  kPoke = 3,
  kAdviseStart = 4,
  kAdviseRequest = 5,
  kAdvise = 6,
  kAdviseStop = 7,
  kRequestReply = 8,
  kFail = 9,
  kConnect = 10,
  kDisconnect = 11,
};

enum class Check { Complete, Incomplete, Invalid };

struct Limits {
  std::size_t maxString = 1024;      // topics and items are a few characters
  std::size_t maxData = 64 * 1024;   // no client of this server sends data at all
};

// Checks the message at the start of buf (n bytes) that a client sends. The first message of a
// connection must be the connect message, and only the first. On Complete, length is the number of
// bytes the message takes. Invalid: unknown or server-only code, or a length above the limits.
Check CheckClientMessage(const std::uint8_t* buf, std::size_t n, bool first, const Limits& limits,
                         std::size_t& length);

}  // namespace ipcwire
