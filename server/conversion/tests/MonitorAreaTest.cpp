/*
 * Checks how the screen area for a calibration is chosen from a list of monitors and how a
 * converter follows that choice. The first two tests pass monitor lists straight to the lookup
 * functions. The last one goes through shared state: SetMonitors publishes the list, Initialize
 * reads the saved monitor name from the configuration, and later Convert calls use the monitor's
 * current position.
 */
#include "MonitorArea.h"

#include <gtest/gtest.h>

#include "Conversion.h"
#include "RawRange.h"
#include "TempDir.h"

namespace {

using monitorarea::Monitor;
using monitorarea::Rect;

// Xvfb with an output left to the whole screen and two monitors set on it.
const std::vector<Monitor> kDesk = {
    {"screen", {0, 0, 3840, 1080}, false, true},
    {"LEFT", {0, 0, 1920, 1080}, false, false},
    {"RIGHT", {1920, 0, 1920, 1080}, true, false},
};
const Rect kWhole = {0, 0, 3840, 1080};

TEST(MonitorArea, ResolveFollowsTheNamedMonitorAndFallsBackToTheWholeScreen) {
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    Rect expected;
    monitorarea::Source source;
  };
  std::vector<Monitor> moved = kDesk;
  moved[2].rect = {1000, 200, 1920, 1080};
  // The saved rectangle is the same in every case, so the moved case shows that the current
  // position of the named monitor wins over the saved one.
  const Case cases[] = {
      {"", kDesk, kWhole, monitorarea::Source::WholeScreen},
      {"RIGHT", kDesk, {1920, 0, 1920, 1080}, monitorarea::Source::Named},
      {"RIGHT", moved, {1000, 200, 1920, 1080}, monitorarea::Source::Named},
      {"RIGHT", {kDesk[0], kDesk[1]}, kWhole, monitorarea::Source::Gone},
  };
  for (const Case& c : cases) {
    const monitorarea::Resolved r = monitorarea::Resolve({c.name, {1920, 0, 1920, 1080}}, c.monitors, kWhole);
    EXPECT_EQ(r.rect, c.expected) << c.name;
    EXPECT_EQ(r.source, c.source) << c.name;
  }
}

TEST(MonitorArea, TheDefaultIsTheSavedOneElseThePrimaryNeverTheAutomaticOne) {
  std::vector<Monitor> noPrimary = kDesk;
  noPrimary[2].primary = false;
  std::vector<Monitor> onlyAutomatic = {kDesk[0]};
  onlyAutomatic[0].primary = true;
  EXPECT_EQ(monitors::DefaultIndex(kDesk, "LEFT"), 1);
  EXPECT_EQ(monitors::DefaultIndex(kDesk, ""), 2);
  EXPECT_EQ(monitors::DefaultIndex(kDesk, "gone"), 2);
  EXPECT_EQ(monitors::DefaultIndex(kDesk, "screen"), 2);  // the automatic one is no choice
  EXPECT_EQ(monitors::DefaultIndex(noPrimary, ""), 1);
  // With nothing else to choose, the automatic monitor is still returned; an empty list gives -1.
  EXPECT_EQ(monitors::DefaultIndex(onlyAutomatic, ""), 0);
  EXPECT_EQ(monitors::DefaultIndex({}, ""), -1);
}

// A calibration made on the right-hand monitor maps onto it, follows it when it moves and falls
// back to the whole screen when it goes.
TEST(MonitorArea, ConversionLaysTheTargetsInTheMonitorAndFollowsIt) {
  // The monitor list outlives a test, so it is reset both here and at the end.
  monitorarea::Reset();
  TempDir dir;
  RealPair points[9];
  ASSERT_TRUE(rawrange::DefaultBoardPoints(rawrange::ForStyle("ZynBoardWorkETPD"), 9, points));
  std::string record = "<coordinate dotNum=\"9\"";
  for (int i = 0; i < 9; ++i) {
    char dot[80];
    std::snprintf(dot, sizeof dot, " dot%d=\"(%f,%f)\"", i, points[i].x, points[i].y);
    record += dot;
  }
  record += "/>";
  const std::string path = dir.Write(
      "Config/config.xml", "<Config><Global><Monitor name=\"RIGHT\" x=\"1920\" y=\"0\" width=\"1920\" "
                           "height=\"1080\"/></Global><ZynBoardWorkETPD>" + record +
                               "</ZynBoardWorkETPD></Config>\n");
  monitorarea::SetMonitors(kDesk, kWhole);
  CConversion conv("ZynBoardWorkETPD", "coordinate", path);
  conv.Initialize();
  EXPECT_EQ(conv.ScreenWidth(), 1920);
  ScreenPoint p = conv.Convert(points[4].x, points[4].y);  // the centre target
  EXPECT_NEAR(p.x, 1920 + 960, 1);
  EXPECT_NEAR(p.y, 540, 1);

  std::vector<Monitor> moved = kDesk;
  moved[2].rect = {1000, 100, 1920, 1080};
  monitorarea::SetMonitors(moved, kWhole);
  // No Update or Initialize in between: the new list alone must shift the result.
  p = conv.Convert(points[4].x, points[4].y);
  EXPECT_NEAR(p.x, 1000 + 960, 1);
  EXPECT_NEAR(p.y, 100 + 540, 1);

  monitorarea::SetMonitors({kDesk[0], kDesk[1]}, kWhole);  // RIGHT is gone
  // The targets now span all 3840 pixels, so the centre point moves to x = 1920.
  p = conv.Convert(points[4].x, points[4].y);
  EXPECT_NEAR(p.x, 1920, 1);
  EXPECT_NEAR(p.y, 540, 1);
  monitorarea::Reset();
}

}  // namespace
