#include "RawRange.h"

#include <cstring>

namespace rawrange {
namespace {

struct StyleRange {
  const char* style;
  RawRange range;
};

// What each style's report decoding can yield.
const StyleRange kStyleRanges[] = {
    {"ZynBoardWorkETPD", {1, 16384, 1, 16384}},  // 14-bit, mirrored: 16384 - value
    {"ZynBoardWorkPS", {0, 4095, 0, 4095}},      // 12-bit
    {"ZynBoardWorkPSD", {0, 4095, 0, 4095}},     // 12-bit
    // The rotated square of the distance values: |b| reaches 9500 at its corners.
    {"ZynBoardWorkUI", {0, 13435, 0, 13435}},
    {"ZynBoardWorkLT", {0, 3200, 0, 2400}},      // tenths of a camera pixel
};

const RawRange kUnknownRange = {0, 32767, 0, 32767};

struct Grid {
  int dotNum;
  int cols;
  int rows;
};

const Grid kGrids[] = {{4, 2, 2}, {9, 3, 3}, {12, 4, 3}, {20, 5, 4}, {25, 5, 5}};

}  // namespace

RawRange ForStyle(const std::string& styleName) {
  for (const StyleRange& row : kStyleRanges) {
    if (styleName == row.style) return row.range;
  }
  return kUnknownRange;
}

bool IsGridCount(int dotNum) {
  for (const Grid& g : kGrids) {
    if (g.dotNum == dotNum) return true;
  }
  return false;
}

void GridOf(int dotNum, int& cols, int& rows) {
  cols = 3;
  rows = 3;
  for (const Grid& g : kGrids) {
    if (g.dotNum == dotNum) {
      cols = g.cols;
      rows = g.rows;
    }
  }
}

double TargetFraction(int index, int count) {
  return count > 1 ? 0.92 / (count - 1) * index + 0.04 : 0.5;
}

bool DefaultBoardPoints(const RawRange& range, int dotNum, RealPair* out) {
  if (!out || !IsGridCount(dotNum)) return false;
  int cols = 0;
  int rows = 0;
  GridOf(dotNum, cols, rows);
  for (int i = 0; i < cols; ++i) {
    for (int j = 0; j < rows; ++j) {
      RealPair& p = out[i * rows + j];
      p.x = range.xMin + TargetFraction(i, cols) * (range.xMax - range.xMin);
      p.y = range.yMin + TargetFraction(j, rows) * (range.yMax - range.yMin);
    }
  }
  return true;
}

bool WriteDefaultCoordinate(CConfigXML& config, const char* styleName, int dotNum) {
  RealPair points[25];
  if (!styleName || !DefaultBoardPoints(ForStyle(styleName), dotNum, points)) return false;
  if (!config.FindKey(styleName, "coordinate")) return false;
  return config.SetInt(styleName, "coordinate", "dotNum", dotNum) &&
         config.SetRealPairs(styleName, "coordinate", "dot", dotNum, points);
}

}  // namespace rawrange
