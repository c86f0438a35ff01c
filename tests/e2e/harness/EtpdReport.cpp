/*
 * Builds the 8-byte pen reports and spells them as hex text for board-sim's script.
 */
#include "EtpdReport.h"

#include <cstdio>

namespace etpd {

std::vector<uint8_t> WithCheck(std::vector<uint8_t> bytes) {
  // Short input is padded with zeros and longer input cut; byte 7 is overwritten whatever it held.
  bytes.resize(8);
  uint8_t x = 0;
  for (int i = 0; i < 7; ++i) x ^= bytes[i];
  bytes[7] = x;
  return bytes;
}

std::vector<uint8_t> Report(uint8_t header, uint8_t status, int rawX, int rawY) {
  // The board sends 16384 - raw, seven bits per byte.
  const int vx = 16384 - rawX;
  const int vy = 16384 - rawY;
  // Raw 1 gives 16383, sent as 7F 7F; raw 16384 gives 00 00. Raw 0 would also give 00 00, hence
  // the range from 1.
  return WithCheck({header, 0x00, status, static_cast<uint8_t>((vx >> 7) & 0x7F),
                    static_cast<uint8_t>(vx & 0x7F), static_cast<uint8_t>((vy >> 7) & 0x7F),
                    static_cast<uint8_t>(vy & 0x7F), 0});
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char text[4];
  for (uint8_t b : bytes) {
    snprintf(text, sizeof text, "%02X", b);
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

std::string SimLine(const std::vector<uint8_t>& bytes) { return "report " + Hex(bytes); }

}  // namespace etpd
