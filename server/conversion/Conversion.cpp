#include "Conversion.h"

namespace {

// The 20-point cell search: the first row whose bounds hold picks the cell. Bounds name inner grid
// points; -1 means unbounded. Lower bounds are inclusive, upper bounds exclusive.
struct CellTest {
  int xLo, xHi, yLo, yHi;
  int col, row;
};

const CellTest kTwentyPointTests[] = {
    {-1, 5, -1, 5, 0, 0},   {-1, 5, 5, 6, 0, 1},    {-1, 6, 6, -1, 0, 2},
    {5, 9, -1, 9, 1, 0},    {5, 9, 9, 10, 1, 1},    {6, 10, 10, -1, 1, 2},
    {9, 13, -1, 13, 2, 0},  {9, 13, 13, 14, 2, 1},  {10, 14, 14, -1, 2, 2},
    {13, -1, -1, 13, 3, 0}, {13, -1, 13, 14, 3, 1}, {14, -1, 14, -1, 3, 2},
};

bool Holds(const CellTest& t, const RealPair* p, double x, double y) {
  return (t.xLo < 0 || x >= p[t.xLo].x) && (t.xHi < 0 || x < p[t.xHi].x) &&
         (t.yLo < 0 || y >= p[t.yLo].y) && (t.yHi < 0 || y < p[t.yHi].y);
}

}  // namespace

int CConversion::FindCell(double x, double y) const {
  if (!m_bCalibrated) return -1;
  const RealPair* p = m_BoardPoints;
  switch (m_DotNum) {
    case 4:
      return 0;
    case 9: {
      // The centre point splits the grid; a point on its x or y belongs to the left or upper cells.
      int col = x <= p[4].x ? 0 : 1;
      int row = y <= p[4].y ? 0 : 1;
      return col * m_Rows + row;
    }
    case 20:
      for (const CellTest& t : kTwentyPointTests) {
        if (Holds(t, p, x, y)) return t.col * m_Rows + t.row;
      }
      // Only a strongly skewed grid gets here.
      return cellgeom::LocateCell(p, m_Cols, m_Rows, x, y);
    default:
      return cellgeom::LocateCell(p, m_Cols, m_Rows, x, y);
  }
}

ScreenPoint CConversion::Convert(double x, double y) const {
  double sx = 0;
  double sy = 0;
  int cell = FindCell(x, y);
  if (cell < 0) {
    MapRawRange(x, y, sx, sy);
  } else if (!cellgeom::MapInCell(CellAt(cell), x, y, sx, sy)) {
    MapFallback(x, y, sx, sy);
  }
  return ToPixels(sx, sy);
}
