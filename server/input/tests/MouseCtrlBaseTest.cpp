// Action sequences of the pointer variants, as recorded primitive calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "BoardApp.h"
#include "MouseCtrlFakeApp.h"
#include "MouseCtrlRecorder.h"
#include "MouseCtrlSmoothers.h"

namespace {

// The pointer method a case drives; one step format serves all four, so the same touch can be
// played through each.
enum Variant { kPlain, kFiltered, kSmoothed, kDual };

// One call to a pointer method. As the expected lists show, action 0 releases, 1 touches or drags,
// 2 right-clicks, 3 left-clicks, 4 moves without pressing, and 5 lifts and presses again where the
// variant supports it.
struct Step {
  int x;
  int y;
  int action;
};

void RunStep(CMouseCtrlBase& m, Variant v, const Step& s) {
  switch (v) {
    case kPlain: m.MouseAction(s.x, s.y, s.action); break;
    case kFiltered: m.MouseActionFiltered(s.x, s.y, s.action); break;
    case kSmoothed: m.MouseActionSmoothed(s.x, s.y, s.action); break;
    case kDual: m.MouseActionDual(s.x, s.y, s.action); break;
  }
}

std::vector<Step> Repeat(Step s, int n) { return std::vector<Step>(n, s); }

std::vector<Step> Concat(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<std::string> Times(const std::string& call, int n) { return std::vector<std::string>(n, call); }

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Sets the two long-press limits and the two weights: rc1 for the new sample, rc2 for the last
// position. Other settings keep what MouseSettings starts with.
MouseSettings Make(int limitCount, int limitMove, float rc1, float rc2) {
  MouseSettings s;
  s.nLimitCount = limitCount;
  s.nLimitMove = limitMove;
  s.fRC1 = rc1;
  s.fRC2 = rc2;
  return s;
}

// The left button goes up first, so the right click never happens with both buttons down; the
// release is sent even when no touch came before.
const std::vector<std::string> kRightClick = {"lup", "pause 500", "rdown", "pause 500", "rup"};

// Each test starts with fresh process-wide smoothers and a recording application.
class MouseCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The smoothers outlive a test. Without the reset, the first smoothed sample would be averaged
    // with positions left by the test before.
    CMouseCtrlSmoothers::Shared().Reset();
    SetBoardApp(&m_App);
  }
  void TearDown() override {
    // The application is a member of the fixture, so it is withdrawn before the fixture is
    // destroyed.
    SetBoardApp(nullptr);
    CMouseCtrlSmoothers::Shared().Reset();
  }
  // Touch state stays in m_Mouse between calls, so a test can play one touch in several pieces or
  // follow it with another.
  void Play(Variant v, const std::vector<Step>& steps) {
    for (const Step& s : steps) RunStep(m_Mouse, v, s);
  }
  // Counts entries equal to the whole text, so a call with coordinates has to be given with them.
  int Count(const std::string& call) {
    return static_cast<int>(std::count(m_Mouse.Calls().begin(), m_Mouse.Calls().end(), call));
  }

  // The order of these two members matters: m_App is built with the address of the call list in
  // m_Mouse. Second-pen calls and X pointer calls thus land in one list, in the order they were
  // made.
  CMouseCtrlRecorder m_Mouse;
  CMouseCtrlFakeApp m_App{&m_Mouse.Calls()};
};

// A step list and the complete list of calls it must produce; an extra, absent or reordered call
// fails the case.
struct SequenceCase {
  const char* name;
  Variant variant;
  MouseSettings settings;
  std::vector<Step> steps;
  std::vector<std::string> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case name in messages
// in place of raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// Weight 1 for the new sample and 0 for the last makes the plain pointer land exactly on each
// sample, and the zero limits keep long presses out of the sequences.
const MouseSettings kFollow = Make(0, 0, 1, 0);

MouseSettings PairMax(MouseSettings s) {
  s.bPairMax = true;
  return s;
}

// In the plain cases each move is rc1 times the sample plus rc2 times the last position, truncated
// toward zero. With weights 0.3 and 0.7, going from -100 to -101 gives -100.3 and so -100, and
// going from -100 to 101 gives -39.7 and so -39. With both weights 0.5, 100 followed by two
// samples at 200 gives 150 and 175, and the lift completes the way to 200.
std::vector<SequenceCase> SequenceCases() {
  // In the steady filtered cases the press and ten samples come first; the next four are
  // (100,200), (101,199), (102,198) and (104,196). Their first and fourth have the middle
  // (102,198), which smoothing with the previous (100,200) turns into (101,199). With the larger
  // coordinates the pair gives (104,200) and the output is (102,200). In the warm-up case, 110,
  // 120 and 130 come out as 110, 115 and 122, the last cut from 122.5, and the lift moves on to
  // 130.
  return {
      {"PlainReleaseWithoutTouchSendsNothing", kPlain, kFollow, {{5, 5, 0}}, {}},
      {"PlainRepressWhenUpDoesNothing", kPlain, kFollow, {{5, 5, 5}}, {}},
      {"PlainTouchMoveRelease", kPlain, kFollow, {{10, 20, 1}, {30, 40, 1}, {50, 60, 0}, {50, 60, 0}},
       {"move 10 20", "ldown", "move 30 40", "lup"}},
      {"PlainWeightsBlendNewAndLast", kPlain, Make(0, 0, 0.5f, 0.5f),
       {{100, 100, 1}, {200, 300, 1}, {200, 300, 1}, {0, 0, 0}},
       // The lift first takes the pointer the rest of the way to the pen.
       {"move 100 100", "ldown", "move 150 200", "move 175 250", "move 200 300", "lup"}},
      {"PlainMissingWeightsPinToOrigin", kPlain, Make(0, 0, 0, 0), {{100, 100, 1}, {120, 130, 1}},
       {"move 100 100", "ldown", "move 0 0"}},
      {"PlainWeightsTruncateTowardZero", kPlain, Make(0, 0, 0.3f, 0.7f), {{-100, -100, 1}, {-101, 101, 1}},
       {"move -100 -100", "ldown", "move -100 -39"}},
      {"PlainRepressWhenDown", kPlain, kFollow, {{1, 1, 1}, {1, 1, 5}}, {"move 1 1", "ldown", "lup", "ldown"}},
      {"PlainRightClick", kPlain, kFollow, {{7, 7, 2}}, kRightClick},
      {"PlainLeftClick", kPlain, kFollow, {{7, 7, 3}}, {"ldown", "lup"}},
      {"PlainMoveWithoutPressing", kPlain, kFollow, {{7, 8, 4}}, {"move 7 8"}},
      {"PlainUnknownActions", kPlain, kFollow, {{7, 8, 6}, {7, 8, -1}}, {}},
      // Unsteady samples pass one by one through the smoothing stage (weight 0.5).
      {"FilteredWarmUpThenSmoothing", kFiltered, kFollow,
       {{100, 100, 1}, {100, 100, 1}, {110, 100, 1}, {120, 100, 1}, {130, 100, 1}, {0, 0, 0}, {0, 0, 1},
        {50, 50, 1}},
       {"move 100 100", "ldown", "move 100 100", "move 110 100", "move 115 100", "move 122 100",
        "move 130 100", "lup", "move 0 0", "ldown", "move 50 50"}},
      // Ten samples make the touch steady; then four samples give one combined, smoothed output:
      // by default of the pair's middle, with PAIR_MAX of the larger coordinates.
      {"FilteredSteadyTouchThinsToPairs", kFiltered, kFollow,
       Concat({Repeat({100, 200, 1}, 12), {{101, 199, 1}, {102, 198, 1}, {104, 196, 1}}}),
       Join({{"move 100 200", "ldown"}, Times("move 100 200", 10), {"move 101 199"}})},
      {"FilteredSteadyPairMax", kFiltered, PairMax(kFollow),
       Concat({Repeat({100, 200, 1}, 12), {{101, 199, 1}, {102, 198, 1}, {104, 196, 1}}}),
       Join({{"move 100 200", "ldown"}, Times("move 100 200", 10), {"move 102 200"}})},
      {"FilteredRepressAndClicks", kFiltered, kFollow, {{1, 1, 5}, {1, 1, 1}, {1, 1, 5}, {2, 3, 4}, {2, 3, 3}},
       {"move 1 1", "ldown", "lup", "ldown", "move 2 3", "ldown", "lup"}},
      // First smoother: a = 0.2 in + 0.8 a; second: b = 0.5 a + 0.5 b; a release restarts both.
      {"SmoothedTouchFollowsSmoothers", kSmoothed, Make(0, 0, 0, 0),
       {{100, 100, 1}, {200, 100, 1}, {100, 100, 1}, {100, 100, 1}, {0, 0, 0}, {0, 0, 1}, {50, 60, 1}},
       {"move 100 100", "ldown", "move 200 100", "move 180 100", "move 172 100", "move 100 100", "lup",
        "move 0 0", "ldown", "move 50 60"}},
      {"SmoothedIgnoresRepress", kSmoothed, kFollow, {{1, 1, 1}, {1, 1, 5}}, {"move 1 1", "ldown"}},
      {"SmoothedClicksAndMove", kSmoothed, kFollow, {{1, 1, 2}, {1, 1, 3}, {4, 5, 4}},
       Join({kRightClick, {"ldown", "lup", "move 4 5"}})},
      {"DualPressSendsMoveThenDown", kDual, kFollow, {{10, 20, 1}}, {"dual 1 10 20", "dual 0 10 20"}},
      // Up where the second pen was last (not where the release says), after a move there.
      {"DualWeightedMovesAndUpWhereThePenWas", kDual, Make(0, 0, 0.5f, 0.5f),
       {{100, 100, 1}, {200, 300, 1}, {999, 999, 0}, {999, 999, 0}},
       {"dual 1 100 100", "dual 0 100 100", "dual 1 150 200", "dual 1 200 300", "dual 2 200 300"}},
      {"DualReleaseWithoutTouchSendsNothing", kDual, kFollow, {{5, 5, 0}}, {}},
      {"DualLeftClickAndMove", kDual, kFollow, {{5, 6, 3}, {7, 8, 4}},
       {"dual 0 5 6", "dual 2 5 6", "dual 1 7 8"}},
      {"DualIgnoresRightClickAndRepress", kDual, kFollow, {{5, 6, 1}, {5, 6, 2}, {5, 6, 5}},
       {"dual 1 5 6", "dual 0 5 6"}},
  };
}

class MouseCtrlSequenceTest : public MouseCtrlTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(MouseCtrlSequenceTest, RecordsPrimitives) {
  const SequenceCase& c = GetParam();
  // Settings go in before the first step, since the press already depends on them.
  m_Mouse.SetSettings(c.settings);
  Play(c.variant, c.steps);
  EXPECT_EQ(m_Mouse.Calls(), c.expected);
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Variants, MouseCtrlSequenceTest, ::testing::ValuesIn(SequenceCases()),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// Long press: samples held within LIMIT_MOVE (exclusive) of the press point.
struct LongPressCase {
  const char* name;
  Variant variant;
  int limitCount;
  int limitMove;
  int offset;   // distance of every held sample from the press point, on both axes
  int samples;  // held samples after the press
  // Expected number of complete right clicks; the test checks the press and the release of the
  // right button separately against it.
  int rightClicks;
};

void PrintTo(const LongPressCase& c, std::ostream* os) { *os << c.name; }

class MouseCtrlLongPressTest : public MouseCtrlTest, public ::testing::WithParamInterface<LongPressCase> {};

TEST_P(MouseCtrlLongPressTest, RightClicksOncePerTouchAtMost) {
  const LongPressCase& c = GetParam();
  m_Mouse.SetSettings(Make(c.limitCount, c.limitMove, 1, 0));
  Play(c.variant, {{300, 300, 1}});
  for (int i = 0; i < c.samples; ++i) {
    // The samples jump between opposite sides of the press point. With offset 4 they are 8 apart
    // on each axis, yet every one is within a limit of 5 of the press, so a case that expects a
    // click fails if distance is measured from the previous sample.
    int sign = i % 2 ? -1 : 1;
    Play(c.variant, {{300 + sign * c.offset, 300 - sign * c.offset, 1}});
  }
  EXPECT_EQ(Count("rdown"), c.rightClicks);
  EXPECT_EQ(Count("rup"), c.rightClicks);
}

// The cases stand on both sides of each limit. With a count of 10, ten held samples do nothing and
// the eleventh clicks; with a radius of 5, an offset of 4 counts as still and 5 does not. A count
// of 0 turns the long press off for the plain pointer, but makes the smoothed one click at the
// first still sample. Sixty samples show that a long hold does not click again.
INSTANTIATE_TEST_SUITE_P(
    Variants, MouseCtrlLongPressTest,
    ::testing::Values(LongPressCase{"PlainTenStillIsNotEnough", kPlain, 10, 5, 4, 10, 0},
                      LongPressCase{"PlainElevenStill", kPlain, 10, 5, 4, 11, 1},
                      LongPressCase{"PlainLongHoldStillOnce", kPlain, 10, 5, 4, 60, 1},
                      LongPressCase{"PlainRadiusIsExclusive", kPlain, 10, 5, 5, 60, 0},
                      LongPressCase{"PlainLimitCountZeroDisables", kPlain, 0, 5, 0, 60, 0},
                      LongPressCase{"FilteredElevenStill", kFiltered, 10, 5, 4, 11, 1},
                      LongPressCase{"FilteredLongHoldStillOnce", kFiltered, 10, 5, 4, 60, 1},
                      LongPressCase{"SmoothedTenStillIsNotEnough", kSmoothed, 10, 5, 4, 10, 0},
                      LongPressCase{"SmoothedElevenStill", kSmoothed, 10, 5, 4, 11, 1},
                      LongPressCase{"SmoothedLimitCountZeroClicksAtFirstStill", kSmoothed, 0, 5, 0, 1, 1},
                      LongPressCase{"SmoothedLimitCountZeroLongHoldOnce", kSmoothed, 0, 5, 0, 60, 1},
                      LongPressCase{"SmoothedLimitMoveZeroDisables", kSmoothed, 0, 0, 0, 60, 0},
                      LongPressCase{"DualNeverClicksTheXPointer", kDual, 10, 5, 4, 60, 0}),
    [](const ::testing::TestParamInfo<LongPressCase>& info) { return info.param.name; });

TEST_F(MouseCtrlTest, EleventhStillSampleReleasesLeftThenClicksRightBeforeMoving) {
  m_Mouse.SetSettings(Make(10, 5, 1, 0));
  // Each held sample is 3 pixels from the press on both axes, inside the limit of 5. The first ten
  // only move the pointer; the eleventh passes the count of 10, so its right click comes before
  // its own move.
  Play(kPlain, Concat({{{100, 100, 1}}, Repeat({103, 97, 1}, 11)}));
  std::vector<std::string> expected = Join(
      {{"move 100 100", "ldown"}, Times("move 103 97", 10), kRightClick, {"move 103 97"}});
  EXPECT_EQ(m_Mouse.Calls(), expected);
}

TEST_F(MouseCtrlTest, EachTouchMayRightClickOnce) {
  m_Mouse.SetSettings(Make(10, 5, 1, 0));
  // The first of the 40 samples is the press, which leaves 39 held ones, far more than one click
  // needs. The closing release is what allows the second touch to click again.
  std::vector<Step> touch = Concat({Repeat({100, 100, 1}, 40), {{100, 100, 0}}});
  Play(kPlain, touch);
  EXPECT_EQ(Count("rdown"), 1);
  Play(kPlain, touch);
  EXPECT_EQ(Count("rdown"), 2);
}

TEST_F(MouseCtrlTest, SetWeightsChangesSmoothing) {
  m_Mouse.SetSettings(Make(3, 4, 1, 0));
  // Only the weights may change here; the limits 3 and 4 set just before must survive.
  m_Mouse.SetWeights(0.25f, 0.75f);
  MouseSettings s = m_Mouse.GetSettings();
  EXPECT_EQ(s.nLimitCount, 3);
  EXPECT_EQ(s.nLimitMove, 4);
  EXPECT_FLOAT_EQ(s.fRC1, 0.25f);
  EXPECT_FLOAT_EQ(s.fRC2, 0.75f);
  // From the press at the origin, 0.25 * 400 gives 100 and 0.25 * 800 gives 200; the last position
  // adds nothing.
  Play(kPlain, {{0, 0, 1}, {400, 800, 1}});
  EXPECT_EQ(m_Mouse.Calls().back(), "move 100 200");
}

TEST_F(MouseCtrlTest, SmoothersAreSharedByAllPointerObjects) {
  CMouseCtrlRecorder other;
  m_Mouse.SetSettings(kFollow);
  other.SetSettings(kFollow);
  // The press goes straight to the pointer, so (10,10) is the first sample the shared smoothers
  // see and is kept unchanged. There is no release, because that would restart them before the
  // other object's turn.
  Play(kSmoothed, {{0, 0, 1}, {10, 10, 1}});
  other.MouseActionSmoothed(110, 110, 1);  // press
  other.MouseActionSmoothed(110, 110, 1);  // a = 0.2 * 110 + 0.8 * 10
  // The first stage gives 22 + 8 = 30, and the second starts there. A smoother private to the
  // other object would have returned 110.
  EXPECT_EQ(other.Calls().back(), "move 30 30");
}

TEST_F(MouseCtrlTest, SecondPenWithoutApplicationSendsNothingAndKeepsState) {
  SetBoardApp(nullptr);
  m_Mouse.SetSettings(kFollow);
  // The touch ends with a release and a click while no application is set. The release must still
  // be noted, or the touch after the application returns would continue the old one and send no
  // button press.
  Play(kDual, {{1, 2, 1}, {3, 4, 1}, {3, 4, 0}, {5, 6, 3}});
  EXPECT_TRUE(m_Mouse.Calls().empty());
  SetBoardApp(&m_App);
  Play(kDual, {{7, 8, 1}});
  EXPECT_EQ(m_Mouse.Calls(), (std::vector<std::string>{"dual 1 7 8", "dual 0 7 8"}));
}

// The work thread touches while the main thread right-clicks (side keys): every call completes
// and the object's state stays consistent. Run under -DBOARD_SANITIZE=thread for the race check.
TEST_F(MouseCtrlTest, TwoThreadsMayDriveOneObject) {
  m_Mouse.SetSettings(Make(0, 0, 1, 0));
  const int kRounds = 2000;
  std::thread work([&] {
    for (int i = 0; i < kRounds; ++i) {
      m_Mouse.MouseAction(i % 100, i % 50, 1);
      // A release after every tenth touch sample splits the 2000 rounds into 200 touches, each
      // with one left press.
      if (i % 10 == 9) m_Mouse.MouseAction(0, 0, 0);
    }
  });
  std::thread main([&] {
    for (int i = 0; i < kRounds; ++i) m_Mouse.MouseAction(0, 0, 2);
  });
  // Both threads must have ended before the counts, since Count walks the call list without taking
  // a lock.
  work.join();
  main.join();
  EXPECT_EQ(Count("rdown"), kRounds);
  // The right clicks from the other thread lift the left button in the middle of touches, but must
  // not make the next sample count as a new press; otherwise this number would exceed 200.
  EXPECT_EQ(Count("ldown"), kRounds / 10);
}

}  // namespace
