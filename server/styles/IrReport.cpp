#include "IrReport.h"

#include <cmath>
#include <cstdlib>

namespace irreport {
namespace {

struct ParamRow {
  int model;
  int p1;
  int p2;
};
// Searched in order; model 20 has two rows.
const ParamRow kParamRows[] = {
    {11, 6, 5},  {12, 7, 5}, {13, 8, 5},  {14, 8, 6},  {17, 10, 7},
    {18, 10, 8}, {20, 13, 7}, {20, 12, 8}, {22, 14, 8}, {24, 15, 9},
};
// Model 19 is not in the table: it always gets these.
constexpr int kModel19 = 19;
const Params kModel19Params = {12, 7};
// Marks a parameter that the frame's own request confirmed.
constexpr int kConfirmed = 128;

int Word(const uint8_t* r, int at) { return (r[at] << 8) | r[at + 1]; }

// Sub-unit fraction from the two edge weights: how far the shadow's centre lies toward the
// second edge, 0..255. No signal on either edge: 0.
int WeightFraction(int w1, int w2) {
  if (w1 + w2 == 0) return 0;
  return static_cast<int>(static_cast<float>(w1) * 255.0f / static_cast<float>(w2 + w1));
}

double AxisX(int x1, int x2, int w1, int w2) {
  const int h = std::abs(x2 - x1);
  int centre = x1 + ((h >> 1) & 0xFF);  // the half width enters as its low byte only
  const int t = WeightFraction(w1, w2);
  int fraction;
  if (h & 1) {
    fraction = t & 0xFF;
  } else if (x2 == x1) {
    fraction = 0;
  } else if (t & 0x80) {
    fraction = (t - 126) & 0xFF;
  } else {
    // An even shadow's centre lies between two units: it belongs to the lower one.
    fraction = (t + 126) & 0xFF;
    centre -= 1;
  }
  return centre * 256.0 + fraction;
}

double AxisY(int y1, int y2, int w1, int w2) {
  const int centre = y1 + ((std::abs(y2 - y1) >> 1) & 0xFF);
  const int fraction = (w1 + w2 == 0 ? 0 : 255 * w1 / (w2 + w1)) & 0xFF;
  return centre * 256.0 + fraction;
}

}  // namespace

uint8_t CheckByte(const uint8_t* bytes) {
  uint8_t x = 0;
  for (int i = 0; i < kLength - 1; ++i) x ^= bytes[i];
  return x;
}

bool CheckOk(const uint8_t* report) { return report[kLength - 1] == CheckByte(report); }

std::vector<uint8_t> CommandPacket(uint8_t code, uint8_t p1, uint8_t p2) {
  std::vector<uint8_t> p(kLength, 0);
  p[0] = 0xEE;
  p[1] = 0xCC;
  p[2] = code;
  p[3] = p1;
  p[4] = p2;
  p[kLength - 1] = CheckByte(p.data());
  return p;
}

int TypeOf(const uint8_t* report) {
  if (report[2] >= kTouchFirst && report[2] <= kTouchLast) return kTypeTouch;
  if (report[2] == kLifted) return kTypeLift;
  return kTypeOther;
}

bool ChooseParams(int model, int b4, int b5, bool sentBefore, Params& packet) {
  if (model == kModel19) {
    packet = kModel19Params;
    return true;
  }
  for (const ParamRow& row : kParamRows) {
    if (row.model != model) continue;
    packet.p1 = static_cast<uint8_t>(row.p1);
    packet.p2 = static_cast<uint8_t>(row.p2);
    if (b4 == 0 && b5 == 0) return true;
    if (b4 == row.p1) {
      packet.p1 = static_cast<uint8_t>(row.p1 + kConfirmed);
      if (b5 == 0) return true;
      if (b5 == model) {
        packet.p2 = static_cast<uint8_t>(row.p2 + kConfirmed);
        return true;
      }
      continue;
    }
    if (b4 == model) {
      packet.p1 = static_cast<uint8_t>(row.p2 + kConfirmed);
      return true;
    }
  }
  return sentBefore;
}

Decoded Decode(const uint8_t* r) {
  const int x1 = Word(r, 3), x2 = Word(r, 6), y1 = Word(r, 9), y2 = Word(r, 12);
  const int dx = x2 - x1, dy = y2 - y1;
  Decoded d;
  d.size = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  d.rawX = AxisX(x1, x2, r[5], r[8]);
  d.rawY = AxisY(y1, y2, r[11], r[14]);
  return d;
}

}  // namespace irreport
