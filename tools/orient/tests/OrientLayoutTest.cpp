// The calibration tool's layout: choices per style, target grid, mark sequence.
#include <gtest/gtest.h>

#include "OrientCheck.h"
#include "OrientLayout.h"

using orient::Mark;

// Style names match exactly, with case: "ZynBoardWorkPSD" gets 4 and 12 with 4 preselected, while
// the lower-case spelling and the empty name both get the general set 4, 9, 20 with 9 preselected.
TEST(OrientLayout, ChoicesFollowTheStyle) {
  const struct {
    const char* style;
    std::vector<int> shown;
    int preselected;
  } cases[] = {
      {"ZynBoardWorkLT", {9, 20}, 9},
      {"ZynBoardWorkPSD", {4, 12}, 4},
      {"ZynBoardWorkUI", {4, 9}, 9},
      {"ZynBoardWorkETPD", {4, 9, 20}, 9},
      {"", {4, 9, 20}, 9},
      {"zynboardworkpsd", {4, 9, 20}, 9},
  };
  for (const auto& c : cases) {
    const orient::ChoiceSet set = orient::ChoicesForStyle(c.style);
    EXPECT_EQ(set.shown, c.shown) << c.style;
    EXPECT_EQ(set.preselected, c.preselected) << c.style;
  }
}

TEST(OrientLayout, ChoiceIdsAndPreviews) {
  // Ids do not follow the point order: 12 points has 7007 although 20 points has 7003, so an id
  // cannot be worked out from the position in the list.
  const struct {
    int points;
    int id;
    std::string preview;
  } cases[] = {{4, 7001, "S4.bmp"}, {9, 7002, "S9.bmp"}, {12, 7007, "S12.bmp"}, {20, 7003, "S20.bmp"}};
  for (const auto& c : cases) {
    const orient::PointChoice* choice = orient::ChoiceForPoints(c.points);
    // Must stop the test here, since the next checks read through the pointer.
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->id, c.id);
    EXPECT_EQ(choice->preview, c.preview);
  }
  EXPECT_EQ(orient::ChoiceForPoints(5), nullptr);
}

TEST(OrientLayout, NinePointsOnFullHdScreen) {
  const auto centres = orient::TargetCentres(9, 1920, 1080);
  ASSERT_EQ(centres.size(), 9u);
  // The corners lie 15 px left of and above the centre, with the fraction dropped: 76.8 - 15 =
  // 61.8 gives 61, and 1036.8 - 15 = 1021.8 gives 1021. Index 3 is the top of the second column.
  const struct {
    int index, x, y;
  } corners[] = {{0, 61, 28}, {1, 61, 525}, {2, 61, 1021}, {3, 945, 28}, {8, 1828, 1021}};
  for (const auto& c : corners) {
    const orient::Corner at = orient::MarkCorner(centres[c.index]);
    EXPECT_EQ(at.x, c.x) << c.index;
    EXPECT_EQ(at.y, c.y) << c.index;
  }
}

TEST(OrientLayout, TargetsRunDownEachColumnFirst) {
  // A count with no grid of its own, here 7, gets the 3 x 3 grid of nine points.
  const struct {
    int points, columns, rows;
  } grids[] = {{4, 2, 2}, {9, 3, 3}, {12, 4, 3}, {20, 5, 4}, {7, 3, 3}};
  for (const auto& g : grids) {
    const auto centres = orient::TargetCentres(g.points, 1000, 500);
    ASSERT_EQ(static_cast<int>(centres.size()), g.columns * g.rows) << g.points;
    for (int col = 0; col < g.columns; ++col)
      for (int row = 0; row < g.rows; ++row) {
        // With 20 points (4 rows), column 1 and row 2 is index 1 * 4 + 2 = 6.
        const orient::Centre& c = centres[col * g.rows + row];
        // The gaps share 92 % of the width: five columns on 1000 px are 230 apart, at 40, 270,
        // 500, 730 and 960.
        EXPECT_DOUBLE_EQ(c.x, col * (1000 * 0.92 / (g.columns - 1)) + 40) << g.points;
        EXPECT_DOUBLE_EQ(c.y, row * (500 * 0.92 / (g.rows - 1)) + 20) << g.points;
      }
    // Extremes: 4 % in from every edge.
    EXPECT_DOUBLE_EQ(centres.back().x, 960);
    EXPECT_DOUBLE_EQ(centres.back().y, 480);
  }
}

TEST(OrientLayout, MarksAfterEachAdvise) {
  // Four points: after the third advise targets 0 to 2 are green and 3 red.
  const std::vector<std::vector<Mark>> expected = {
      {Mark::Red, Mark::Grey, Mark::Grey, Mark::Grey},
      {Mark::Green, Mark::Red, Mark::Grey, Mark::Grey},
      {Mark::Green, Mark::Green, Mark::Red, Mark::Grey},
      {Mark::Green, Mark::Green, Mark::Green, Mark::Red},
  };
  for (int highlighted = 0; highlighted < 4; ++highlighted)
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(orient::MarkFor(i, highlighted), expected[highlighted][i]) << highlighted << " " << i;
  EXPECT_STREQ(orient::MarkFile(Mark::Red), "Red.bmp");
  EXPECT_STREQ(orient::MarkFile(Mark::Grey), "Grey.bmp");
  EXPECT_STREQ(orient::MarkFile(Mark::Green), "Green.bmp");
}

namespace {

TEST(OrientCheck, CheckTargetsLieInTheMiddleOfTheCells) {
  struct Case {
    int points;
    std::size_t count;
    orient::Centre first;
  };
  // 1920 x 1080, 9 points: targets at x 76.8 / 960 / 1843.2 and y 43.2 / 540 / 1036.8.
  const Case cases[] = {{9, 4, {518.4, 291.6}}, {4, 4, {518.4, 291.6}}, {20, 12, {297.6, 208.8}}, {12, 6, {371.2, 291.6}}};
  // The first check target is halfway between neighbouring targets: (76.8 + 960) / 2 = 518.4.
  // Twenty points have 4 x 3 = 12 cells. Four points are checked at the same places as nine, not
  // in their single cell.
  for (const Case& c : cases) {
    const auto centres = orient::CheckCentres(c.points, 1920, 1080);
    ASSERT_EQ(centres.size(), c.count) << c.points;
    EXPECT_NEAR(centres[0].x, c.first.x, 0.01) << c.points;
    EXPECT_NEAR(centres[0].y, c.first.y, 0.01) << c.points;
  }
}

TEST(OrientCheck, EvaluateGivesAverageAndWorstAndCallsALargeWorstErrorLarge) {
  // The distances are 5 (a 3-4-5 triangle), 0 and 30, so the worst is 30 and the average 35 / 3.
  const std::vector<orient::Centre> targets = {{100, 100}, {200, 100}, {100, 200}};
  const std::vector<orient::Centre> clicks = {{103, 104}, {200, 100}, {100, 230}};
  const orient::CheckResult r = orient::Evaluate(targets, clicks, 1080);
  EXPECT_DOUBLE_EQ(r.worst, 30);
  EXPECT_DOUBLE_EQ(r.average, 35.0 / 3);
  EXPECT_TRUE(r.large);  // 30 px > 2 % of 1080
  // The limit is 2 % of 1080 = 21.6 px, so a worst error of 21 px just passes.
  EXPECT_FALSE(orient::Evaluate(targets, {{103, 104}, {200, 100}, {100, 221}}, 1080).large);
}

}  // namespace
