// Reports of the two-point touch frames (IRX: identifier 5, DVT: identifier 1) as the frames send
// them, for tests, the demo's helpers and the benchmark that play them through board-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace touchreport {

constexpr uint8_t kIrxId = 5;
constexpr uint8_t kDvtId = 1;
constexpr int kTouching = 7;
constexpr int kLifted = 0;

struct Point {
  int status = kLifted;
  int id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

Point Touch(int x, int y, int id = 1, int size = 0);
Point Lift(int x = 0, int y = 0, int id = 1);

// A whole 64-byte report: identifier, then each point's status, identifier, x, y, width and
// height (16-bit values little-endian), the rest zero.
std::vector<uint8_t> Frame(uint8_t reportId, const Point& first, const Point& second = Point());
// The board-sim line that sends it ("raw ...").
std::string Line(uint8_t reportId, const Point& first, const Point& second = Point());

}  // namespace touchreport
