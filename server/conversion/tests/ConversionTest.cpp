/*
 * Tests a converter that turns raw board coordinates into screen pixels by interpolating between
 * stored calibration points, or by scaling the raw range when there is no usable calibration. Most
 * expectations start from known screen targets, which a simple formula turns into board points
 * that are written as an XML record. The converter loads that record in Update, and Convert must
 * then lead back to the targets. Points are stored column by column, so column i and row j sit at
 * index i * rows + j. Tests of reloading rewrite the same file and call Update on the same
 * converter.
 */
#include "Conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ConversionFactory.h"
#include "RawRange.h"
#include "ScreenSize.h"
#include "TempDir.h"

namespace {

const char* kStyle = "ZynBoardWorkETPD";

// Puts the same coordinate element into the ETPD and the IRX section, so a converter of either
// style finds it. A style without a section here, such as ZynBoardWorkIR, finds no record at all.
std::string ConfigWith(const std::string& coordinateAttributes) {
  return "<?xml version=\"1.0\"?>\n<Config>\n  <ZynBoardWorkETPD>\n    <coordinate " +
         coordinateAttributes + "/>\n  </ZynBoardWorkETPD>\n  <ZynBoardWorkIRX>\n" +
         "    <coordinate " + coordinateAttributes + "/>\n  </ZynBoardWorkIRX>\n</Config>\n";
}

// An empty list gives just a dotNum of 0 and no dots, which is a board without calibration.
std::string Record(const std::vector<RealPair>& points) {
  std::string text = "dotNum=\"" + std::to_string(points.size()) + "\"";
  for (size_t i = 0; i < points.size(); ++i) {
    text += " dot" + std::to_string(i) + "=\"" + configtext::FormatPair(points[i].x, points[i].y) +
            "\"";
  }
  return text;
}

// The target screen positions of a grid on a screen, in column-major order.
std::vector<RealPair> Targets(int dotNum, int w, int h) {
  // The count must form a grid of at least two columns and two rows, because the spacing divides
  // by cols - 1 and rows - 1.
  int cols = 0, rows = 0;
  rawrange::GridOf(dotNum, cols, rows);
  std::vector<RealPair> out;
  // Truncation belongs to the expected value. Three columns on a width of 1920 start at 76.8 and
  // are 883.2 apart, which gives 76, 960 and 1843.
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j)
      out.push_back({std::trunc(w * 0.92 / (cols - 1) * i + w * 0.04),
                     std::trunc(h * 0.92 / (rows - 1) * j + h * 0.04)});
  return out;
}

// Keeps the order, so board point i belongs to target i and the tests can index both lists
// together.
std::vector<RealPair> BoardOf(const std::vector<RealPair>& targets,
                              const std::function<RealPair(const RealPair&)>& f) {
  std::vector<RealPair> out;
  for (const RealPair& t : targets) out.push_back(f(t));
  return out;
}

class ConversionTest : public ::testing::Test {
 protected:
  // The retry setting is static and outlives the fixture, so TearDown sets it to 15 and 200 to
  // keep these values from reaching later tests.
  void SetUp() override { CConfigXML::SetOpenRetry(1, 0); }
  void TearDown() override { CConfigXML::SetOpenRetry(15, 200); }

  // The screen size is set before Update, so the record is loaded with the size already known.
  // Each call overwrites the same file: a converter from an earlier call keeps the points it has
  // loaded, but would read the newer record if it were updated again.
  std::unique_ptr<CConversionBase> Make(const std::string& attributes, int w = 1920, int h = 1080,
                                        const char* style = kStyle) {
    path = dir.Write("Config/config.xml", ConfigWith(attributes));
    auto conv = CreateConversion(style, "coordinate", path);
    conv->SetScreenSize(w, h);
    conv->Update();
    return conv;
  }
  // Gives access to FindCell on the concrete class. The cast is unchecked, so it holds only while
  // the factory returns a CConversion for the style in use.
  static const CConversion& Of(const std::unique_ptr<CConversionBase>& c) {
    return static_cast<const CConversion&>(*c);
  }

  // As a fixture member it outlives the converters, which are locals of the test bodies and read
  // the file again at each Update.
  TempDir dir;
  std::string path;
};

TEST_F(ConversionTest, TargetsSpanTheMiddle92PercentOf1920x1080) {
  struct Case {
    int dotNum, cols, rows;
    std::vector<double> xs, ys;
  };
  // Five columns on 1920 are 441.6 apart, so the fourth lies at 76.8 + 1324.8 = 1401.6 and is cut
  // to 1401. A count of 0 still has targets, those of the 3 by 3 grid.
  const Case cases[] = {
      {9, 3, 3, {76, 960, 1843}, {43, 540, 1036}},
      {4, 2, 2, {76, 1843}, {43, 1036}},
      {12, 4, 3, {76, 665, 1254, 1843}, {43, 540, 1036}},
      {20, 5, 4, {76, 518, 960, 1401, 1843}, {43, 374, 705, 1036}},
      {0, 3, 3, {76, 960, 1843}, {43, 540, 1036}},
  };
  for (const Case& c : cases) {
    auto conv = Make("dotNum=\"" + std::to_string(c.dotNum) + "\"");
    ASSERT_EQ(conv->Cols(), c.cols);
    ASSERT_EQ(conv->Rows(), c.rows);
    for (int i = 0; i < c.cols; ++i) {
      for (int j = 0; j < c.rows; ++j) {
        EXPECT_EQ(conv->ScreenTarget(i * c.rows + j).x, c.xs[i]) << c.dotNum << " col " << i;
        EXPECT_EQ(conv->ScreenTarget(i * c.rows + j).y, c.ys[j]) << c.dotNum << " row " << j;
      }
    }
  }
}

TEST_F(ConversionTest, ScreenSizeComesFromTheSeamAtInitialize) {
  screen::SetSizeSource([] { return ScreenSize{1280, 800}; });
  path = dir.Write("Config/config.xml", ConfigWith("dotNum=\"9\""));
  auto conv = CreateConversion(kStyle, "coordinate", path);
  // Construction alone does not ask for the size; Initialize does.
  EXPECT_EQ(conv->ScreenWidth(), 0);
  conv->Initialize();
  // The source is shared by the whole process, so it is cleared at once; otherwise it would keep
  // answering 1280 by 800 in later tests.
  screen::SetSizeSource(nullptr);
  EXPECT_EQ(conv->ScreenWidth(), 1280);
  EXPECT_EQ(conv->ScreenHeight(), 800);
  EXPECT_EQ(conv->ScreenTarget(8).x, 1228);  // 1280 * 0.96 = 1228.8
}

// Every grid size: each board grid point converts to its own target, on a board whose grid is
// not an affine image of the screen (so a wrong cell shows).
TEST_F(ConversionTest, GridPointsConvertToTheirTargets) {
  // Bent, but within what an ETPD board reports (1..16384).
  auto bend = [](const RealPair& t) {
    // The squared and mixed terms bend the grid. The last target (1843, 1036) lands near (13222,
    // 11733), still below 16384.
    return RealPair{300 + 5 * t.x + 0.001 * t.x * t.x + 0.3 * t.y, 500 + 9 * t.y + 0.001 * t.x * t.y};
  };
  for (int n : {4, 9, 12, 20, 25}) {
    auto targets = Targets(n, 1920, 1080);
    auto board = BoardOf(targets, bend);
    auto conv = Make(Record(board));
    ASSERT_TRUE(conv->IsCalibrated()) << n;
    for (int i = 0; i < n; ++i) {
      ScreenPoint p = conv->Convert(board[i].x, board[i].y);
      EXPECT_NEAR(p.x, targets[i].x, 1) << n << " point " << i;
      EXPECT_NEAR(p.y, targets[i].y, 1) << n << " point " << i;
    }
  }
}

TEST_F(ConversionTest, ExactRectangleOfFourPointsIsAffine) {
  auto targets = Targets(4, 1920, 1080);
  auto board = BoardOf(targets, [](const RealPair& t) { return RealPair{2 * t.x + 100, 3 * t.y + 50}; });
  auto conv = Make(Record(board));
  for (double fx : {0.0, 0.3, 0.5, 1.0}) {
    for (double fy : {0.0, 0.6, 1.0}) {
      // Walks over the edges and the inside of the rectangle, not just its corners. For fx = 0.3,
      // sx is 606.1 and the board x is 1312.2, which must come back within a pixel of 606.1.
      double sx = 76 + fx * (1843 - 76);
      double sy = 43 + fy * (1036 - 43);
      ScreenPoint p = conv->Convert(2 * sx + 100, 3 * sy + 50);
      EXPECT_NEAR(p.x, sx, 1) << fx << "," << fy;
      EXPECT_NEAR(p.y, sy, 1) << fx << "," << fy;
    }
  }
}

TEST_F(ConversionTest, PointOnTheBottomLineTakesTheBottomRow) {
  // A slanted bottom edge from (0, 1000) to (1000, 1100): at x = 400 it lies at y = 1040.
  auto conv = Make(Record({{0, 0}, {0, 1000}, {1000, 50}, {1000, 1100}}));
  // The record lists top left, bottom left, top right, bottom right. The point sits on the edge
  // itself, so y must be exactly the bottom target, while x lies 0.4 of the way across, near
  // 782.8.
  ScreenPoint p = conv->Convert(400, 1040);
  EXPECT_EQ(p.y, 1036);
  EXPECT_NEAR(p.x, 76 + 0.4 * (1843 - 76), 1);
}

TEST_F(ConversionTest, LeftOfTheGridExtrapolatesToNegativeX) {
  auto targets = Targets(4, 1920, 1080);
  auto board = BoardOf(targets, [](const RealPair& t) { return RealPair{t.x + 1000, t.y + 1000}; });
  auto conv = Make(Record(board));
  // Board points are the targets plus 1000, so 997.3 stands for -2.7 on the screen. Cutting toward
  // zero gives -2, where rounding would give -3. The result is also not clamped at 0.
  ScreenPoint p = conv->Convert(1000 - 2.7, 1000 + 540);
  EXPECT_EQ(p.x, -2);  // truncated, never rounded away from zero
}

TEST_F(ConversionTest, NinePointTiesGoToTheLeftAndUpperCells) {
  auto targets = Targets(9, 1920, 1080);
  auto board = BoardOf(targets, [](const RealPair& t) { return RealPair{t.x * 4, t.y * 4}; });
  auto conv = Make(Record(board));
  const RealPair c = board[4];
  struct Case {
    double x, y;
    int cell;
  };
  // Cells are numbered by their top-left point, column * 3 + row, so the four cells are 0, 1, 3
  // and 4. A point on the middle column line belongs to the left cells and one on the middle row
  // line to the upper cells; the centre itself is therefore in cell 0, and one unit to the right
  // moves a lower point from cell 1 to cell 4.
  const Case cases[] = {
      {c.x, c.y - 100, 0}, {c.x, c.y + 100, 1}, {c.x + 1, c.y + 100, 4},
      {c.x - 100, c.y, 0}, {c.x + 100, c.y, 3}, {c.x, c.y, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(Of(conv).FindCell(k.x, k.y), k.cell) << k.x << "," << k.y;
}

TEST_F(ConversionTest, TwentyPointTableAndSwitchOnUpdate) {
  auto nine = BoardOf(Targets(9, 1920, 1080), [](const RealPair& t) { return RealPair{t.x * 4, t.y * 4}; });
  auto conv = Make(Record(nine));
  ASSERT_EQ(conv->Cols(), 3);

  auto board = BoardOf(Targets(20, 1920, 1080), [](const RealPair& t) { return RealPair{t.x * 4, t.y * 4}; });
  dir.Write("Config/config.xml", ConfigWith(Record(board)));
  // The same converter must replace its grid shape along with its points, as the cell numbering
  // depends on the row count.
  conv->Update();
  ASSERT_EQ(conv->DotNum(), 20);
  ASSERT_EQ(conv->Cols(), 5);
  ASSERT_EQ(conv->Rows(), 4);
  struct Case {
    double x, y;
    int cell;  // top-left index = column * 4 + row
  };
  // Ties go the other way than with nine points: a point on a grid line belongs to the cell to its
  // right or below it. Point 13 is thus in cell 13, whose top-left corner it is, and a point with
  // the x of point 5 is in column 1. Points outside the grid still get a border cell.
  const Case cases[] = {
      {board[5].x, board[9].y - 10, 4},      // test 4, not (0, 0)
      {board[5].x - 1, board[5].y - 10, 0},  // test 1
      {board[5].x - 1, board[5].y, 1},       // test 2: lower bound inclusive
      {board[6].x - 1, board[6].y, 2},       // test 3
      {board[13].x, board[13].y, 13},        // test 11
      {board[14].x + 50, board[14].y + 50, 14},
      {-500, -500, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Of(conv).FindCell(c.x, c.y), c.cell) << c.x << "," << c.y;
}

TEST_F(ConversionTest, SkewedTwentyPointGridFallsBackToTheNearestCell) {
  auto board = BoardOf(Targets(20, 1920, 1080), [](const RealPair& t) { return RealPair{t.x * 4, t.y * 4}; });
  board[6].x -= 800;  // grid point (1, 2) far to the left of (1, 1), and a little higher
  board[6].y -= 100;
  auto conv = Make(Record(board));
  // Between P6.x and P5.x, below P6 and above P10: no test of the table holds.
  double x = board[6].x + 200, y = board[6].y + 10;
  // Guards the setup: point 6 moves from (2072, 2820) to (1272, 2720), so the probe is (1472,
  // 2730) and must stay above point 10 at y = 2820.
  ASSERT_LT(y, board[10].y);
  int cell = Of(conv).FindCell(x, y);
  // These are the four cells that have point 6 as a corner; any of them is near enough, so the
  // test does not fix which one wins.
  EXPECT_TRUE(cell == 1 || cell == 2 || cell == 5 || cell == 6) << cell;
  ScreenPoint p = conv->Convert(x, y);
  EXPECT_GT(p.x, 0);
  EXPECT_LT(p.x, 960);
}

TEST_F(ConversionTest, TwelvePointFourthColumnMapsByItsOwnCells) {
  // The fourth column is twice as far from the third as the others are apart: extrapolating the
  // third column's cells would put its points far off.
  auto targets = Targets(12, 1920, 1080);
  auto board = BoardOf(targets, [](const RealPair& t) {
    double x = t.x <= 1254 ? t.x * 4 : 1254 * 4 + (t.x - 1254) * 8;
    return RealPair{x, t.y * 4};
  });
  auto conv = Make(Record(board));
  // The middle between points 7 and 10 has board x (5016 + 9728) / 2 = 7372, which must map to
  // 1548.5. Carrying on the third column's scale of 4 would give 1254 + 589 = 1843 instead.
  RealPair mid{(board[7].x + board[10].x) / 2, (board[7].y + board[10].y) / 2};
  ScreenPoint p = conv->Convert(mid.x, mid.y);
  EXPECT_NEAR(p.x, (1254 + 1843) / 2.0, 1);
  EXPECT_NEAR(p.y, 540, 1);
  p = conv->Convert(board[11].x, board[11].y);
  EXPECT_NEAR(p.x, 1843, 1);
  EXPECT_NEAR(p.y, 1036, 1);
}

TEST_F(ConversionTest, MissingCalibrationMapsTheRawRangeOntoTheScreen) {
  struct Case {
    const char* style;
    double x, y;
    int sx, sy;
  };
  // The range is stretched over 0 to size - 1 and the result truncated: 8192.5 is halfway between
  // 1 and 16384, and half of 1919 is 959.5, so 959. Far outside the range, x is held between -w
  // and 2w and y between -h and 2h.
  const Case cases[] = {
      {"ZynBoardWorkETPD", 1, 1, 0, 0},
      {"ZynBoardWorkETPD", 16384, 16384, 1919, 1079},
      {"ZynBoardWorkETPD", 8192.5, 1, 959, 0},
      {"ZynBoardWorkIRX", 65535, 0, 1919, 0},  // 16-bit positions
      {"ZynBoardWorkIR", 65535.0 * 256 + 255, 0, 1919, 0},  // 16-bit frame units in 1/256
      {"ZynBoardWorkETPD", -50000, 90000, -1920, 2160},  // kept within a screen of the screen
  };
  for (const Case& c : cases) {
    auto conv = Make("dotNum=\"0\"", 1920, 1080, c.style);
    ASSERT_FALSE(conv->IsCalibrated());
    ScreenPoint p = conv->Convert(c.x, c.y);
    EXPECT_EQ(p.x, c.sx) << c.style << " " << c.x;
    EXPECT_EQ(p.y, c.sy) << c.style << " " << c.y;
  }
}

// A stored calibration is set aside only when it provably belongs to another board: it names
// another style code, or it names none and lies outside a range the protocol fixes (ET's 12 bits
// beside ETPD's 14 in one section). A range that is only what a field can encode proves nothing.
TEST_F(ConversionTest, ARecordIsSetAsideOnlyWhenItProvablyBelongsToAnotherBoard) {
  const RawRange k12Bit = {0, 4095, 0, 4095};
  const RawRange k14Bit = {1, 16384, 1, 16384};
  const RawRange k16Bit = {0, 65535, 0, 65535};
  auto targets = Targets(4, 1920, 1080);
  // Builds a record whose raw value max corresponds to the last pixel, 1919 or 1079. With 16384
  // the right-hand target 1843 becomes about 15735, well beyond a 12-bit board. The style key is
  // written only when a style is given.
  auto scaled = [&](double max, const std::string& style = "") {
    return Record(BoardOf(targets, [max](const RealPair& t) {
             return RealPair{t.x / 1919 * max, t.y / 1079 * max};
           })) + (style.empty() ? "" : " style=\"" + style + "\"");
  };
  // The shipped record of the section, made for the 14-bit boards.
  const std::string shipped =
      "dotNum=\"4\" dot0=\"(656.32,656.32)\" dot1=\"(656.32,15728.68)\" "
      "dot2=\"(15728.68,656.32)\" dot3=\"(15728.68,15728.68)\"";
  const struct {
    const char* name;
    std::string record;
    int code;  // the board's style code
    RawRange range;
    // Tells whether the range may be used as evidence. The last case is refused with false here,
    // because a differing style code is enough by itself.
    bool fixed;
    bool calibrated;
    double x, y;
    int sx, sy;
  } cases[] = {
      {"shipped record, ET board", shipped, 0, k12Bit, true, false, 4095, 4095, 1919, 1079},
      {"shipped record, ET board, middle", shipped, 0, k12Bit, true, false, 2047.5, 0, 959, 0},
      {"ETPD-made record without style, ET board", scaled(16384), 0, k12Bit, true, false, 4095, 0, 1919, 0},
      {"ET-made record without style, ET board", scaled(4095), 0, k12Bit, true, true, 4095, 4095, 1919, 1079},
      {"shipped record, ETPD board", shipped, 20, k14Bit, true, true, 656.32, 15728.68, 76, 1036},
      // A point just past the range (rounding of an average) still counts.
      {"edge record, ET board",
       "dotNum=\"4\" dot0=\"(-20,-20)\" dot1=\"(-20,4110)\" dot2=\"(4110,-20)\" dot3=\"(4110,4110)\"", 0,
       k12Bit, true, true, -20, -20, 76, 43},
      // The style key decides, wherever the points lie.
      {"made by ETPD (20), ET board", scaled(4095, "20"), 0, k12Bit, true, false, 4095, 0, 1919, 0},
      {"made by ET (0), ET board", scaled(4095, "0"), 0, k12Bit, true, true, 4095, 4095, 1919, 1079},
      {"made by 19, board of 20", scaled(16384, "19"), 20, k14Bit, true, false, 16384, 1, 1919, 0},
      {"made by 20, board of 20", scaled(16384, "20"), 20, k14Bit, true, true, 16384, 16384, 1919, 1079},
      // Frames and digitisers of any size: the encodable range proves nothing.
      {"16-bit frame beyond half its range", scaled(60000), 17, k16Bit, false, true, 60000, 60000, 1919, 1079},
      {"IR frame of 600 units", scaled(600 * 256.0), 7, {0, 16777215, 0, 16777215}, false, true, 600 * 256.0, 0,
       1919, 0},
      {"another frame's record", scaled(60000, "11"), 10, k16Bit, false, false, 65535, 0, 1919, 0},
  };
  for (const auto& c : cases) {
    path = dir.Write("Config/config.xml", ConfigWith(c.record));
    auto conv = CreateConversion(kStyle, "coordinate", path);
    conv->SetRawRange(c.range);
    // The board has to be known before Update judges the record, so Make, which already calls
    // Update, cannot be used here.
    conv->SetBoard(c.code, c.range, c.fixed);
    conv->SetScreenSize(1920, 1080);
    conv->Update();
    EXPECT_EQ(c.calibrated, conv->IsCalibrated()) << c.name;
    // When the record is set aside the raw range takes over, so 4095 on the 12-bit board reaches
    // 1919 even though the record covers a far larger area.
    ScreenPoint p = conv->Convert(c.x, c.y);
    EXPECT_EQ(c.sx, p.x) << c.name;
    EXPECT_EQ(c.sy, p.y) << c.name;
  }
}

// The decision is logged once, not at every reload of the same record.
TEST_F(ConversionTest, TheRecordDecisionIsLoggedOnce) {
  path = dir.Write("Config/config.xml", ConfigWith(Record(BoardOf(Targets(4, 1920, 1080), [](const RealPair& t) {
                                                     return RealPair{t.x * 2, t.y * 2};
                                                   })) + " style=\"1\""));
  auto conv = CreateConversion(kStyle, "coordinate", path);
  conv->SetBoard(20, {1, 16384, 1, 16384}, true);
  conv->SetScreenSize(1920, 1080);
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) conv->Update();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(conv->IsCalibrated());
  const size_t first = log.find("made by style 1");
  // Must stop the test on failure: if the text never appeared, the search below would find nothing
  // either and would pass without proving anything.
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("made by style 1", first + 1), std::string::npos) << log;
}

TEST_F(ConversionTest, DegenerateCalibrationsStayOnTheScreen) {
  auto targets = Targets(4, 1920, 1080);
  auto good = BoardOf(targets, [](const RealPair& t) { return RealPair{t.x * 5, t.y * 5}; });
  auto topCollapsed = good;
  topCollapsed[2].x = topCollapsed[0].x;  // TR on top of TL
  std::vector<RealPair> allSame(4, RealPair{700, 700});
  struct Case {
    const char* name;
    std::vector<RealPair> board;
    int w, h;
  };
  // Each case takes away something the interpolation divides by or scales with: the width of one
  // edge, the whole area, or the screen.
  const Case cases[] = {
      {"top edge without width", topCollapsed, 1920, 1080},
      {"all points equal", allSame, 1920, 1080},
      {"screen 0x0", good, 0, 0},
  };
  for (const Case& c : cases) {
    auto conv = Make(Record(c.board), c.w, c.h);
    for (RealPair q : {RealPair{700, 700}, RealPair{4800, 2700}, RealPair{0, 0}, RealPair{9600, 5400}}) {
      // The limits are one screen size beyond each side. For the 0x0 screen they shrink to exactly
      // 0.
      ScreenPoint p = conv->Convert(q.x, q.y);
      EXPECT_GE(p.x, -c.w) << c.name;
      EXPECT_LE(p.x, 2 * c.w) << c.name;
      EXPECT_GE(p.y, -c.h) << c.name;
      EXPECT_LE(p.y, 2 * c.h) << c.name;
    }
  }
  // One collapsed cell of nine points spoils neither the other cells nor the screen.
  auto nine = BoardOf(Targets(9, 1920, 1080), [](const RealPair& t) { return RealPair{t.x * 5, t.y * 5}; });
  auto healthy = Make(Record(nine));
  // The centre of cell 4, which is bounded by points 4, 5, 7 and 8. Point 3, moved below, is not
  // among them, so the result has to stay identical.
  const RealPair inside{(nine[4].x + nine[8].x) / 2, (nine[4].y + nine[8].y) / 2};
  const ScreenPoint expected = healthy->Convert(inside.x, inside.y);
  auto broken = nine;
  broken[3].x = broken[0].x;  // cell (0, 0) loses its top edge
  auto conv = Make(Record(broken));
  ScreenPoint same = conv->Convert(inside.x, inside.y);
  EXPECT_EQ(same.x, expected.x);
  EXPECT_EQ(same.y, expected.y);
  ScreenPoint corner = conv->Convert((nine[0].x + nine[4].x) / 2, (nine[0].y + nine[4].y) / 2);
  EXPECT_GE(corner.x, 0);
  EXPECT_LT(corner.x, 1920);
  EXPECT_GE(corner.y, 0);
  EXPECT_LT(corner.y, 1080);
  // The screen 0x0 maps everything to its one point.
  auto none = Make(Record(good), 0, 0);
  ScreenPoint p = none->Convert(4800, 2700);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(ConversionTest, StoredCountsOutsideTheTablesAreRefused) {
  auto board = BoardOf(Targets(9, 1920, 1080), [](const RealPair& t) { return RealPair{t.x * 4, t.y * 4}; });
  auto conv = Make(Record(board));
  // Both records carry a dot0 of (1,1), so a partial load would show as a changed first point even
  // if the count were kept.
  for (const char* bad : {"dotNum=\"26\" dot0=\"(1,1)\"", "dotNum=\"-1\" dot0=\"(1,1)\""}) {
    dir.Write("Config/config.xml", ConfigWith(bad));
    conv->Update();
    EXPECT_EQ(conv->DotNum(), 9) << bad;
    EXPECT_EQ(conv->BoardPoint(0).x, board[0].x) << bad;
    EXPECT_TRUE(conv->IsCalibrated()) << bad;
  }
  // A count that forms no grid is kept but not interpolated.
  dir.Write("Config/config.xml", ConfigWith("dotNum=\"5\""));
  conv->Update();
  EXPECT_EQ(conv->DotNum(), 5);
  EXPECT_FALSE(conv->IsCalibrated());
  // No key element: no calibration.
  dir.Write("Config/config.xml", "<Config><ZynBoardWorkETPD/></Config>");
  // Unlike a refused count, a readable file without the element clears the earlier calibration.
  conv->Update();
  EXPECT_EQ(conv->DotNum(), 0);
}

TEST_F(ConversionTest, UnreadableFileKeepsThePoints) {
  auto board = BoardOf(Targets(9, 1920, 1080), [](const RealPair& t) { return RealPair{t.x * 4, t.y * 4}; });
  auto conv = Make(Record(board));
  ScreenPoint before = conv->Convert(3000, 2000);
  // A file that cannot be parsed says nothing about the calibration, so the loaded points must
  // survive, in contrast to a readable file that lacks the record.
  dir.Write("Config/config.xml", "not xml <");
  conv->Update();
  EXPECT_EQ(conv->DotNum(), 9);
  ScreenPoint after = conv->Convert(3000, 2000);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
}

TEST_F(ConversionTest, DefaultRecordMatchesTheRawRangeMap) {
  for (int n : {4, 9, 20}) {
    RealPair points[25];
    ASSERT_TRUE(rawrange::DefaultBoardPoints(rawrange::ForStyle(kStyle), n, points));
    auto calibrated = Make(Record(std::vector<RealPair>(points, points + n)));
    auto raw = Make("dotNum=\"0\"");
    for (RealPair q : {RealPair{1, 1}, RealPair{5000, 12000}, RealPair{16384, 8000}}) {
      // The default points lie where the raw range map would put the targets, so both ways must
      // agree. Two pixels leave room for the truncation of targets and results.
      ScreenPoint a = calibrated->Convert(q.x, q.y);
      ScreenPoint b = raw->Convert(q.x, q.y);
      EXPECT_NEAR(a.x, b.x, 2) << n;
      EXPECT_NEAR(a.y, b.y, 2) << n;
    }
  }
  CConfigXML cfg;
  path = dir.Write("Config/config.xml", ConfigWith("dotNum=\"0\""));
  ASSERT_TRUE(cfg.Open(path.c_str()));
  EXPECT_TRUE(rawrange::WriteDefaultCoordinate(cfg, kStyle, 9));
  // Seven points form no grid, and the style in the next call is refused too. The count read back
  // below must still be 9, so neither refusal disturbs the record written before.
  EXPECT_FALSE(rawrange::WriteDefaultCoordinate(cfg, kStyle, 7));
  EXPECT_FALSE(rawrange::WriteDefaultCoordinate(cfg, "ZynBoardWorkUI", 9));
  int n = 0;
  cfg.GetInt(kStyle, "coordinate", "dotNum", n, 0);
  EXPECT_EQ(n, 9);
}

}  // namespace
