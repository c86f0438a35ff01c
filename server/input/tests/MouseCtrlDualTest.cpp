// Still taps of the second pen: single click trace and double tap within 499 ms.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoardApp.h"
#include "MouseCtrlFakeApp.h"
#include "MouseCtrlRecorder.h"
#include "LogText.h"

namespace {

// Checks which second-pen gestures count as clicks and double taps. Tap and Drag feed samples to
// MouseActionDual, the fake application writes the resulting records into the recorder's call log,
// and click messages are read from captured stdout. The manual clock stands still inside a
// gesture, so Advance alone sets the time between two releases. The log outlives the application
// that points to it because m_Mouse is declared before m_App.
class MouseCtrlDualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBoardApp(&m_App);
    MouseSettings s;
    s.nLimitCount = 10;
    s.nLimitMove = 5;
    // With weights 1 and 0 the records carry the raw sample coordinates, so the tests can state
    // them exactly.
    s.fRC1 = 1;
    s.fRC2 = 0;
    m_Mouse.SetSettings(s);
  }
  void TearDown() override { SetBoardApp(nullptr); }

  // A press, one sample held at the press point and a release at (rx, ry).
  void Tap(int x, int y, int rx = 500, int ry = 600) {
    m_Mouse.MouseActionDual(x, y, 1);
    m_Mouse.MouseActionDual(x, y, 1);
    // The release point differs from the press point to show which records use it: the up record
    // keeps the last held sample, the double tap carries the release point.
    m_Mouse.MouseActionDual(rx, ry, 0);
  }
  void Drag(int x, int y) {
    m_Mouse.MouseActionDual(x, y, 1);
    // 50 pixels from the press is too far for a still tap.
    m_Mouse.MouseActionDual(x + 50, y, 1);
    m_Mouse.MouseActionDual(x + 50, y, 0);
  }
  int DoubleTaps() {
    auto& c = m_Mouse.Calls();
    return static_cast<int>(std::count_if(c.begin(), c.end(), [](const std::string& s) {
      // Matches at position 0 only; the trailing space keeps longer codes out.
      return s.rfind("dual 3 ", 0) == 0;
    }));
  }

  CMouseCtrlRecorder m_Mouse;
  CMouseCtrlFakeApp m_App{&m_Mouse.Calls()};
};

TEST_F(MouseCtrlDualTest, SecondTapWithin400MsSendsDoubleTapAfterItsUp) {
  testing::internal::CaptureStdout();
  Tap(100, 100);
  m_Mouse.Clock().Advance(400);
  // Drops the first tap's records, so the expected list covers the second tap alone.
  m_Mouse.Calls().clear();
  Tap(102, 98);
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), "single click\n");
  std::vector<std::string> expected = {"dual 1 102 98", "dual 0 102 98", "dual 1 102 98", "dual 2 102 98",
                                       "dual 3 500 600"};
  EXPECT_EQ(m_Mouse.Calls(), expected);
}

struct TapCase {
  const char* name;
  int64_t gapMs;      // between the two releases
  int secondOffset;   // of the second press point from the first, both axes
  int doubleTaps;
  const char* output;
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class MouseCtrlDoubleTapTest : public MouseCtrlDualTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(MouseCtrlDoubleTapTest, TwoStillTaps) {
  const TapCase& c = GetParam();
  testing::internal::CaptureStdout();
  Tap(100, 100);
  m_Mouse.Clock().Advance(c.gapMs);
  // The axes move in opposite directions: offset 19 gives (119, 81), so both signs of the distance
  // are covered.
  Tap(100 + c.secondOffset, 100 - c.secondOffset);
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), c.output);
  EXPECT_EQ(DoubleTaps(), c.doubleTaps);
}

// LIMIT_MOVE 5: the two press points must lie less than 20 pixels apart on each axis.
INSTANTIATE_TEST_SUITE_P(
    Window, MouseCtrlDoubleTapTest,
    ::testing::Values(TapCase{"At400Ms", 400, 0, 1, "single click\n"},
                      TapCase{"At499Ms", 499, 0, 1, "single click\n"},
                      TapCase{"At500Ms", 500, 0, 0, "single click\nsingle click\n"},
                      TapCase{"At600Ms", 600, 0, 0, "single click\nsingle click\n"},
                      TapCase{"NearEnough", 400, 19, 1, "single click\n"},
                      TapCase{"TooFarApartSendsNothingMore", 400, 20, 0, "single click\n"}),
    [](const ::testing::TestParamInfo<TapCase>& info) { return info.param.name; });

// The tap releases are 100 + 200 = 300 ms apart. Had the drag at (300, 300) replaced the
// remembered tap, the last press would lie 200 pixels away and not pair.
TEST_F(MouseCtrlDualTest, DragBetweenTapsKeepsTheRememberedTap) {
  testing::internal::CaptureStdout();
  Tap(100, 100);
  m_Mouse.Clock().Advance(100);
  Drag(300, 300);
  m_Mouse.Clock().Advance(200);
  Tap(100, 100);
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), "single click\n");
  EXPECT_EQ(DoubleTaps(), 1);
}

// The third release comes 600 ms after the first, so it can pair only with the second: a double
// tap is itself remembered.
TEST_F(MouseCtrlDualTest, ThirdQuickTapIsAnotherDoubleTap) {
  testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) {
    Tap(100, 100);
    m_Mouse.Clock().Advance(300);
  }
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), "single click\n");
  EXPECT_EQ(DoubleTaps(), 2);
}

TEST_F(MouseCtrlDualTest, LongHeldTapIsNoClick) {
  testing::internal::CaptureStdout();
  m_Mouse.MouseActionDual(100, 100, 1);
  // 41 down samples exceed LIMIT_COUNT 10 while the clock stands still, so the sample count alone
  // rules out the click.
  for (int i = 0; i < 40; ++i) m_Mouse.MouseActionDual(100, 100, 1);
  m_Mouse.MouseActionDual(100, 100, 0);
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), "");
  EXPECT_EQ(m_Mouse.Calls().back(), "dual 2 100 100");
}

}  // namespace
