// ETPD pen-board reports as a board sends them: 8 bytes, header EE (first pen) or AA (second pen),
// a status code, the raw position mirrored into 7-bit halves, and the XOR of bytes 0 to 6.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace etpd {

constexpr uint8_t kPen1 = 0xEE;
constexpr uint8_t kPen2 = 0xAA;
constexpr uint8_t kTouch = 0x81;
constexpr uint8_t kUp = 0x83;
constexpr uint8_t kFront = 0x85;
constexpr uint8_t kBack = 0x87;

// The report for a raw position (1..16384 on both axes).
std::vector<uint8_t> Report(uint8_t header, uint8_t status, int rawX, int rawY);
// Any 8 bytes with the check byte made right (for key codes and odd headers).
std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes);
// "EE 00 81 ..." as board-sim's "report" command takes it.
std::string Hex(const std::vector<uint8_t>& bytes);
// The board-sim script line for a report.
std::string SimLine(const std::vector<uint8_t>& bytes);

}  // namespace etpd
