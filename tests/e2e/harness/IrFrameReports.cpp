/*
 * Builds the frame's 16-byte reports from edges, a position or a bare code, and passes each
 * through WithCheck last, because the check byte covers all the bytes before it.
 */
#include "IrFrameReports.h"

#include <fstream>

namespace irframe {
namespace {

std::vector<uint8_t> WithCheck(std::vector<uint8_t> r) {
  uint8_t x = 0;
  // The check byte itself stays out of the sum, and r must hold at least 16 bytes.
  for (int i = 0; i < 15; ++i) x ^= r[i];
  r[15] = x;
  return r;
}

}  // namespace

std::vector<uint8_t> Edges(uint8_t code, int x1, int wx1, int x2, int wx2, int y1, int wy1, int y2, int wy2) {
  std::vector<uint8_t> r(16, 0);
  r[2] = code;
  const int words[4][3] = {{3, x1, wx1}, {6, x2, wx2}, {9, y1, wy1}, {12, y2, wy2}};
  for (const auto& w : words) {
    r[w[0]] = static_cast<uint8_t>(w[1] >> 8);
    r[w[0] + 1] = static_cast<uint8_t>(w[1]);
    r[w[0] + 2] = static_cast<uint8_t>(w[2]);
  }
  return WithCheck(r);
}

std::vector<uint8_t> At(uint8_t code, int rawX, int rawY, int width) {
  // For rawX 25728 and width 5 the edges are 98 and 103 with weights 128 and 127: a pair of
  // weights sums to 255.
  const int x1 = rawX / 256 - width / 2, y1 = rawY / 256 - width / 2;
  const int fx = rawX % 256, fy = rawY % 256;
  return Edges(code, x1, fx, x1 + width, 255 - fx, y1, fy, y1 + width, 255 - fy);
}

std::vector<uint8_t> Sized(int size) { return Edges(kTouch, 60, 100, 60 + size, 100, 60, 100, 60, 100); }

std::vector<uint8_t> Code(uint8_t code) {
  std::vector<uint8_t> r(16, 0);
  r[2] = code;
  return WithCheck(r);
}

std::vector<uint8_t> Lift() { return Code(kLifted); }

std::vector<std::string> ModelRules(const std::string& dataDir, int model) {
  std::vector<std::string> out;
  std::ifstream in(dataDir + "/ir-model-" + std::to_string(model) + ".sim");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

}  // namespace irframe
