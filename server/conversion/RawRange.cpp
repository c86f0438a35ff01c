/*
 * Looks up a board style's raw range and spreads a target grid over it to build a default
 * calibration record. WriteDefaultCoordinate runs the chain: ForStyle picks the range,
 * DefaultBoardPoints turns grid positions into board points, and the config object receives them.
 * IsGridCount and GridOf read the same table, so a count that passes the first has its real shape
 * in the second.
 */
#include "RawRange.h"

#include <cstring>

namespace rawrange {
namespace {

const RawRange kUnknownRange = {0, 32767, 0, 32767};

struct Grid {
  int dotNum;
  int cols;
  int rows;
};

// DefaultBoardPoints fills cols * rows entries, so that product must equal dotNum; a count above
// 25 would overrun the buffer in WriteDefaultCoordinate.
const Grid kGrids[] = {{4, 2, 2}, {9, 3, 3}, {12, 4, 3}, {20, 5, 4}, {25, 5, 5}};

}  // namespace

RawRange ForStyle(const std::string& styleName) {
  const styles::StyleRow* row = styles::SectionRow(styleName);
  // A style whose range the table does not know yet gets the widest one a decoder can yield.
  if (!row || row->raw.xMax <= row->raw.xMin || row->raw.yMax <= row->raw.yMin) return kUnknownRange;
  return row->raw;
}

bool FixedForStyle(const std::string& styleName) {
  const styles::StyleRow* row = styles::SectionRow(styleName);
  return row && row->rangeFixed;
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
  // Leaves a 4 % margin at both ends: three columns lie at 0.04, 0.50 and 0.96. A single target is
  // centred, which also avoids dividing by zero.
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
