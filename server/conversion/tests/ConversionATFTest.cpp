// The camera boards' conversion: per-cell projective transforms, the widened outer ring, the scan
// window, and cells that give no transform.
#include "ConversionATF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Conversion.h"
#include "ConversionFactory.h"
#include "RawRange.h"
#include "TempDir.h"

namespace {

const char* kLt = "ZynBoardWorkLT";

std::string ConfigWith(const std::string& attributes) {
  return "<?xml version=\"1.0\"?>\n<Config>\n  <ZynBoardWorkLT>\n    <coordinate " + attributes +
         "/>\n  </ZynBoardWorkLT>\n</Config>\n";
}

std::string Record(const std::vector<RealPair>& points) {
  std::string text = "dotNum=\"" + std::to_string(points.size()) + "\"";
  for (size_t i = 0; i < points.size(); ++i)
    text += " dot" + std::to_string(i) + "=\"" + configtext::FormatPair(points[i].x, points[i].y) + "\"";
  return text;
}

std::vector<RealPair> Targets(int dotNum, int w, int h) {
  int cols = 0, rows = 0;
  rawrange::GridOf(dotNum, cols, rows);
  std::vector<RealPair> out;
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j)
      out.push_back({std::trunc(w * 0.92 / (cols - 1) * i + w * 0.04),
                     std::trunc(h * 0.92 / (rows - 1) * j + h * 0.04)});
  return out;
}

std::vector<RealPair> BoardOf(const std::vector<RealPair>& targets,
                              const std::function<RealPair(const RealPair&)>& f) {
  std::vector<RealPair> out;
  for (const RealPair& t : targets) out.push_back(f(t));
  return out;
}

// A camera looking at the board from an angle: screen to board by a projective map.
RealPair Perspective(const RealPair& s) {
  const double w = 1 + 0.00012 * s.x + 0.00005 * s.y;
  return {(1.3 * s.x + 0.1 * s.y + 300) / w, (0.05 * s.x + 1.6 * s.y + 200) / w};
}

class ConversionATFTest : public ::testing::Test {
 protected:
  void SetUp() override { CConfigXML::SetOpenRetry(1, 0); }
  void TearDown() override { CConfigXML::SetOpenRetry(15, 200); }

  std::unique_ptr<CConversionATF> Make(const std::string& attributes, int w = 1920, int h = 1080) {
    path = dir.Write("Config/config.xml", ConfigWith(attributes));
    auto conv = std::make_unique<CConversionATF>(kLt, "coordinate", path);
    conv->SetScreenSize(w, h);
    conv->Update();
    return conv;
  }

  TempDir dir;
  std::string path;
};

TEST_F(ConversionATFTest, FactoryChoosesByTheStylesConversionKind) {
  path = dir.Write("Config/config.xml", ConfigWith("dotNum=\"9\""));
  EXPECT_NE(nullptr, dynamic_cast<CConversionATF*>(CreateConversion(kLt, "coordinate", path).get()));
  auto pen = CreateConversion("ZynBoardWorkETPD", "coordinate", path);
  EXPECT_EQ(nullptr, dynamic_cast<CConversionATF*>(pen.get()));
  EXPECT_NE(nullptr, dynamic_cast<CConversion*>(pen.get()));
}

// Each target's board point gives the target, for a copy of the screen and for grids seen in
// perspective, where only a projective transform per cell is exact everywhere.
TEST_F(ConversionATFTest, TargetsAndInnerPointsConvertExactly) {
  struct Case {
    const char* name;
    int dotNum;
    std::function<RealPair(const RealPair&)> toBoard;
  };
  const Case cases[] = {
      {"scaled copy, 9", 9, [](const RealPair& t) { return RealPair{1.5 * t.x + 100, 2 * t.y + 50}; }},
      {"perspective, 9", 9, Perspective},
      {"perspective, 20", 20, Perspective},
      {"mirrored in x, 9", 9, [](const RealPair& t) { return RealPair{3100 - 1.5 * t.x, 2 * t.y + 50}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto targets = Targets(c.dotNum, 1920, 1080);
    auto conv = Make(Record(BoardOf(targets, c.toBoard)));
    for (const RealPair& t : targets) {
      RealPair b = c.toBoard(t);
      ScreenPoint p{-1, -1};
      EXPECT_TRUE(conv->ConvertChecked(b.x, b.y, p));
      EXPECT_NEAR(p.x, t.x, 2);  // board units and pixels are both truncated
      EXPECT_NEAR(p.y, t.y, 2);
    }
    // Inside the calibrated area and beyond it (the widened ring), the board's own map.
    for (double sx : {100.0, 500.0, 960.0, 1300.0, 1900.0}) {
      for (double sy : {10.0, 300.0, 700.0, 1070.0}) {
        RealPair b = c.toBoard({sx, sy});
        ScreenPoint p;
        EXPECT_TRUE(conv->ConvertChecked(b.x, b.y, p)) << sx << "," << sy;
        EXPECT_NEAR(p.x, sx, 2) << sx << "," << sy;
        EXPECT_NEAR(p.y, sy, 2) << sx << "," << sy;
      }
    }
  }
}

TEST_F(ConversionATFTest, OutsideTheScreenOrTheBoardIsNotValid) {
  // Board = 1.5 x screen + 100 horizontally: board x 2980 is screen x 1920.
  auto conv = Make(Record(BoardOf(Targets(9, 1920, 1080), [](const RealPair& t) {
    return RealPair{1.5 * t.x + 100, 2 * t.y + 50};
  })));
  struct Case {
    double x, y;
    bool valid;
    int sx, sy;  // expected output; -7: left untouched
  } cases[] = {
      {100 + 1.5 * 960, 50 + 2 * 540, true, 960, 540},
      {100, 50, true, 0, 0},              // the screen's corner is inside (inclusive)
      {2983, 1000, false, 1922, 475},     // right of the screen: output filled anyway
      {40, 1000, false, -40, 475},        // left of the screen, still on the board
      {0, 0, false, -66, -25},            // in the top-left cell, extrapolated off the screen
      {3300, 1000, false, -7, -7},        // outside the board's space: no cell
      {-1, 1000, false, -7, -7},
      {NAN, 100, false, -7, -7},
      {1e300, 100, false, -7, -7},
  };
  for (const Case& c : cases) {
    ScreenPoint p{-7, -7};
    EXPECT_EQ(c.valid, conv->ConvertChecked(c.x, c.y, p)) << c.x << "," << c.y;
    EXPECT_NEAR(c.sx, p.x, 1) << c.x << "," << c.y;
    EXPECT_NEAR(c.sy, p.y, 1) << c.x << "," << c.y;
    ScreenPoint plain = conv->Convert(c.x, c.y);
    EXPECT_EQ(c.valid ? p.x : 0, plain.x);
    EXPECT_EQ(c.valid ? p.y : 0, plain.y);
  }
  // (0, 0) belongs to the top-left cell after widening.
  EXPECT_EQ(0, conv->FindCell(0, 0));
  EXPECT_EQ(3, conv->FindCell(3200, 2400));
}

TEST_F(ConversionATFTest, OuterRingIsWidenedToTheBoardEdges) {
  auto conv = Make(Record(BoardOf(Targets(20, 1920, 1080), Perspective)));
  // 5 columns x 4 rows; first column x = 0, last 3200, first row y = 0, last 2400.
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(0, conv->BoardPoint(j).x);
    EXPECT_EQ(3200, conv->BoardPoint(16 + j).x);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(0, conv->BoardPoint(i * 4).y);
    EXPECT_EQ(2400, conv->BoardPoint(i * 4 + 3).y);
  }
  // Inner points stay as measured.
  EXPECT_NEAR(Perspective(conv->ScreenTarget(5)).x, conv->BoardPoint(5).x, 1e-3);
  // A board whose y falls as the screen's grows gets the ring the other way round.
  auto flipped = Make(Record(BoardOf(Targets(9, 1920, 1080), [](const RealPair& t) {
    return RealPair{t.x + 200, 2300 - 2 * t.y};
  })));
  EXPECT_EQ(2400, flipped->BoardPoint(0).y);
  EXPECT_EQ(0, flipped->BoardPoint(2).y);
}

TEST_F(ConversionATFTest, PointOnASharedEdgeGoesToTheFirstCell) {
  auto conv = Make(Record(BoardOf(Targets(9, 1920, 1080), [](const RealPair& t) {
    return RealPair{1.5 * t.x + 100, 2 * t.y + 50};
  })));
  const RealPair c = conv->BoardPoint(4);  // the shared corner of all four cells
  const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
  EXPECT_EQ(0, conv->FindCell(cx, cy));
  EXPECT_EQ(0, conv->FindCell(cx, cy - 100));  // edge between cells 0 and 2
  EXPECT_EQ(1, conv->FindCell(cx, cy + 100));  // edge between cells 1 and 3
  EXPECT_EQ(0, conv->FindCell(cx - 100, cy));  // edge between cells 0 and 1
  EXPECT_EQ(2, conv->FindCell(cx + 100, cy));  // edge between cells 2 and 3
}

TEST_F(ConversionATFTest, ScanWindowFromTheCalibration) {
  struct Case {
    const char* name;
    std::vector<RealPair> points;
    int window[4];  // x max, x min, y min, y max
  } cases[] = {
      {"x 400..2800, y 300..2100",
       {{400, 300}, {400, 1200}, {400, 2100}, {1600, 300}, {1600, 1200}, {1600, 2100},
        {2800, 300}, {2800, 1200}, {2800, 2100}},
       {304, 16, 10, 230}},
      {"upper x margin past 3200",
       {{400, 300}, {400, 1200}, {400, 2100}, {1800, 300}, {1800, 1200}, {1800, 2100},
        {3000, 300}, {3000, 1200}, {3000, 2100}},
       {320, 14, 10, 230}},
      {"mirrored: extremes from the other columns and rows",
       {{2800, 2100}, {2800, 1200}, {2810, 300}, {1600, 2100}, {1600, 1200}, {1600, 300},
        {390, 2100}, {400, 1200}, {400, 300}},
       {305, 15, 10, 230}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto conv = Make(Record(c.points));
    int w[4];
    conv->GetScanWindow(w);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.window[i], w[i]) << i;
  }
  // Packed for the camera device: x start : x end, y end : y start.
  auto conv = Make(Record(cases[0].points));
  uint64_t first = 0, second = 0;
  conv->PackedScanWindow(first, second);
  EXPECT_EQ((uint64_t{16} << 32) | 304, first);
  EXPECT_EQ((uint64_t{230} << 32) | 10, second);
}

TEST_F(ConversionATFTest, UncalibratedBoardMapsItsRangeOntoTheScreen) {
  for (const char* attributes : {"", "dotNum=\"0\"", "dotNum=\"7\""}) {
    SCOPED_TRACE(attributes);
    auto conv = Make(attributes);
    ScreenPoint p;
    EXPECT_TRUE(conv->ConvertChecked(1600, 1200, p));
    EXPECT_NEAR(960, p.x, 1);
    EXPECT_NEAR(540, p.y, 1);
    EXPECT_TRUE(conv->ConvertChecked(3199, 2399, p));
    EXPECT_NEAR(1919, p.x, 2);
    EXPECT_NEAR(1079, p.y, 2);
    int w[4];
    conv->GetScanWindow(w);
    EXPECT_EQ(320, w[0]);
    EXPECT_EQ(0, w[1]);
    EXPECT_EQ(0, w[2]);
    EXPECT_EQ(240, w[3]);
  }
}

// A second Update that cannot read the file starts from the measured points again, not from the
// widened ones (which would stretch every border cell to the board's edges).
TEST_F(ConversionATFTest, UpdateWithoutTheFileKeepsTheMeasuredCalibration) {
  auto targets = Targets(9, 1920, 1080);
  auto conv = Make(Record(BoardOf(targets, Perspective)));
  const RealPair b = Perspective({300, 200});
  ScreenPoint before, after;
  ASSERT_TRUE(conv->ConvertChecked(b.x, b.y, before));
  conv->SetConfigPath(dir.Path() + "/missing.xml");
  conv->Update();
  ASSERT_TRUE(conv->ConvertChecked(b.x, b.y, after));
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);
}

// Three corners of a cell in a line (a target touched twice, a bump in the board) leave that
// cell without a transform: its points give no position at all, the other cells still work.
TEST_F(ConversionATFTest, DegenerateCellGivesNoPosition) {
  auto targets = Targets(9, 1920, 1080);
  auto affine = [](const RealPair& t) { return RealPair{1.5 * t.x + 100, 2 * t.y + 50}; };
  struct Case {
    const char* name;
    int point;     // the grid point moved
    RealPair to;   // its new board position
    int badCell;   // the cell whose corners it spoils
    int goodCell;  // a cell without that point
  };
  const std::vector<RealPair> base = BoardOf(targets, affine);
  const Case cases[] = {
      // Point 1 on the line from point 0 to point 4: cell 0 (corners 0, 3, 4, 1) collapses.
      {"collinear corners", 1, {(base[0].x + base[4].x) / 2, (base[0].y + base[4].y) / 2}, 0, 3},
      // Point 8 moved past point 4: cell 3 folds over itself.
      {"folded cell", 8, {base[4].x - 200, base[4].y - 200}, 3, 0},
      // Point 2 on top of point 5: two corners of cell 1 coincide.
      {"coinciding corners", 2, base[5], 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RealPair> points = base;
    points[c.point] = c.to;
    auto conv = Make(Record(points));
    EXPECT_FALSE(conv->CellUsable(c.badCell));
    EXPECT_TRUE(conv->CellUsable(c.goodCell));
    // Sweep the board: a point the bad cell holds gets no position and leaves the output alone;
    // the good cell keeps the board's own map.
    int inBad = 0, inGood = 0;
    for (int x = 0; x <= 3200; x += 16) {
      for (int y = 0; y <= 2400; y += 16) {
        ScreenPoint p{-7, -7};
        bool valid = conv->ConvertChecked(x, y, p);
        const int cell = conv->FindCell(x, y);
        if (cell == c.badCell) {
          ++inBad;
          EXPECT_FALSE(valid) << x << "," << y;
          EXPECT_EQ(-7, p.x) << x << "," << y;
          EXPECT_EQ(-7, p.y) << x << "," << y;
        } else if (cell == c.goodCell && valid) {
          ++inGood;
          EXPECT_NEAR((x - 100) / 1.5, p.x, 1) << x << "," << y;
          EXPECT_NEAR((y - 50) / 2.0, p.y, 1) << x << "," << y;
        }
      }
    }
    EXPECT_GT(inBad, 0);
    EXPECT_GT(inGood, 0);
  }
}

TEST_F(ConversionATFTest, SolverHandlesPivotingAndRefusesSingularSystems) {
  // A permuted diagonal needs row swaps at every step.
  double a[8][8] = {};
  double b[8];
  for (int i = 0; i < 8; ++i) {
    a[i][(i + 3) % 8] = i + 1;
    b[i] = (i + 1) * (i + 1);
  }
  ASSERT_TRUE(CConversionATF::SolveGaussJordan(a, b));
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(i + 1, b[(i + 3) % 8], 1e-12) << i;

  double s[8][8] = {};
  double r[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) s[i][j] = (i == 7) ? s[0][j] * 2 : (i * 8 + j) % 5 + (i == j);
  EXPECT_FALSE(CConversionATF::SolveGaussJordan(s, r));
  double zero[8][8] = {};
  EXPECT_FALSE(CConversionATF::SolveGaussJordan(zero, r));
}

}  // namespace
