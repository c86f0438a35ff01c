/*
 * Pins down the numeric rules of the cell geometry helpers on small hand-made grids. Pixel
 * rounding, mapping inside one cell, choosing a cell and the affine fit are each tested alone,
 * with no shared fixture. Shapes that allow no answer must be reported as a failure, not as a
 * made-up position.
 */
#include "CellGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RoundPixel, TruncatesAndRoundsUpOnlyAboveOneHalf) {
  struct Case {
    double in;
    int out;
  };
  // A fraction of exactly one half is dropped, so 2.5 gives 2, and negative values go toward zero,
  // so -2.7 gives -2.
  const Case cases[] = {{-2.7, -2}, {2.6, 3}, {2.5, 2}, {-0.4, 0}, {1919.51, 1920}, {0.0, 0}};
  for (const Case& c : cases) EXPECT_EQ(cellgeom::RoundPixel(c.in), c.out) << c.in;
}

TEST(MapInCell, DegenerateBoardEdgesGiveNoMapping) {
  // Top edge without board width, then bottom edge without board width.
  const cellgeom::Cell cells[] = {
      {{100, 100, 0, 0}, {100, 500, 0, 100}, {100, 120, 100, 0}, {400, 500, 100, 100}},
      {{100, 100, 0, 0}, {300, 500, 0, 100}, {400, 120, 100, 0}, {300, 500, 100, 100}},
  };
  for (const cellgeom::Cell& cell : cells) {
    // -1 marks the outputs as unwritten: a refused mapping must leave both alone.
    double sx = -1, sy = -1;
    EXPECT_FALSE(cellgeom::MapInCell(cell, 200, 300, sx, sy));
    EXPECT_EQ(sx, -1);
    EXPECT_EQ(sy, -1);
  }
}

TEST(MapInCell, CrossingEdgesGiveNoMappingWhereTheyMeet) {
  // Top and bottom edges cross at x = 200 (both at y = 300 there).
  cellgeom::Cell cell{{0, 200, 0, 0}, {0, 400, 0, 100}, {400, 400, 100, 0}, {400, 200, 100, 100}};
  double sx = 0, sy = 0;
  EXPECT_FALSE(cellgeom::MapInCell(cell, 200, 250, sx, sy));
}

TEST(MapInCell, MirroredBoardMapsCornersToTheirTargets) {
  // Board x falls while screen x grows.
  cellgeom::Cell cell{{900, 100, 10, 20}, {880, 700, 10, 300}, {100, 120, 500, 20},
                      {90, 690, 500, 300}};
  // The top edge runs from board x 900 to 100, a width of -800. Only a zero width may be refused,
  // not a negative one.
  const cellgeom::Corner corners[] = {cell.tl, cell.bl, cell.tr, cell.br};
  for (const cellgeom::Corner& c : corners) {
    double sx = 0, sy = 0;
    ASSERT_TRUE(cellgeom::MapInCell(cell, c.bx, c.by, sx, sy));
    EXPECT_NEAR(sx, c.sx, 1e-6);
    EXPECT_NEAR(sy, c.sy, 1e-6);
  }
}

TEST(LocateCell, ContainmentFirstThenNearest) {
  // 3 x 2 grid (3 columns, 2 rows): cells (0,0) and (1,0) with top-left 0 and 2.
  const RealPair p[6] = {{0, 0}, {0, 100}, {100, 0}, {100, 100}, {200, 0}, {200, 100}};
  struct Case {
    double x, y;
    int cell;
  };
  // The last three points lie outside the grid. (180, 300) is below it, but its x falls in the
  // second column, so cell 2 is expected.
  const Case cases[] = {
      {50, 50, 0}, {150, 50, 2}, {100, 50, 0},  // on the shared edge: the first cell
      {-80, 50, 0}, {290, -40, 2}, {180, 300, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(cellgeom::LocateCell(p, 3, 2, c.x, c.y), c.cell) << c.x;
}

TEST(FitAffine, RecoversAnExactMapAndRefusesCollinearPoints) {
  const RealPair board[4] = {{10, 20}, {10, 220}, {310, 20}, {310, 220}};
  RealPair screen[4];
  for (int i = 0; i < 4; ++i) screen[i] = {2 * board[i].x - 5, 0.5 * board[i].y + 7};
  cellgeom::Affine fit = cellgeom::FitAffine(board, screen, 4);
  ASSERT_TRUE(fit.valid);
  // (100, 50) is not one of the fitted points: 2 * 100 - 5 = 195 and 0.5 * 50 + 7 = 32.
  EXPECT_NEAR(fit.ax * 100 + fit.bx * 50 + fit.cx, 195, 1e-9);
  EXPECT_NEAR(fit.ay * 100 + fit.by * 50 + fit.cy, 32, 1e-9);

  // Points on one line say nothing about the direction across it, so no unique map exists.
  const RealPair line[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_FALSE(cellgeom::FitAffine(line, screen, 4).valid);
}

}  // namespace
