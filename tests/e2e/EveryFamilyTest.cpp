// What every test board family shares, written once and run on each family whose description
// claims the capability (harness/Families.cpp): a stroke lands on its calibrated pixels, a board
// pulled or fallen silent leaves nothing pressed, a calibration run over the control channel is
// stored and used, soft keys send their actions, the second user's pointer goes to the
// application in dual and split mode, and a replugged board is announced and draws again.
#include <gtest/gtest.h>

#include <X11/X.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BoardFamily.h"
#include "RigTest.h"
#include "StrokeModel.h"
#include "UinputRecord.h"

namespace {

using rig::BoardFamily;
using rig::Pixel;
using rig::Raw;

constexpr int kLinkPort = 9999;

class EveryFamily : public RigTest, public ::testing::WithParamInterface<BoardFamily> {
 protected:
  EveryFamily() : RigTest(RigOptions{true, GetParam().uinput}) {}

  const BoardFamily& F() const { return GetParam(); }
  PointerLog& Pointer() { return rig.Pointer(); }

  // The family's calibration record, then board-sim, board-server and the board.
  void Start(bool record = true) {
    if (record) F().WriteRecord(rig.Tree());
    StartBoard(F());
  }

  void Send(const std::string& line) { ASSERT_TRUE(rig.Send(line)) << line; }
  void Send(const std::vector<std::string>& lines) { ASSERT_TRUE(rig.Send(lines)); }

  // A board position at fractions of the family's span.
  Raw At(double fx, double fy) const { return {std::round(fx * F().span), std::round(fy * F().span)}; }

  bool Near(const PointerEvent& e, Pixel p) const {
    return e.kind == PointerEvent::kMotion && std::abs(e.x - p.x) <= F().tolerance &&
           std::abs(e.y - p.y) <= F().tolerance;
  }
  bool Near(Pixel a, Pixel b) const {
    return std::abs(a.x - b.x) <= F().tolerance && std::abs(a.y - b.y) <= F().tolerance;
  }
  int WaitMotionNear(Pixel p, int timeoutMs, size_t from) {
    return Pointer().WaitFor([&](const PointerEvent& e) { return Near(e, p); }, timeoutMs, from);
  }

  // A stroke inside the record's rectangle: consecutive points far enough apart to move the
  // pointer, close enough in the UI board's b to be believed and for the IR frame to take them
  // for one touch.
  std::vector<Raw> StrokePoints() const {
    const Raw f[] = {{0.22, 0.25}, {0.26, 0.28}, {0.31, 0.32}, {0.35, 0.36}, {0.39, 0.41}};
    std::vector<Raw> out;
    for (const Raw& p : f) out.push_back(At(p.x, p.y));
    return out;
  }

  // A touch at a new place, then its lift: the first event from `from` on must be its motion,
  // with one press. Shows that nothing before it touched the pointer, and orders what comes after.
  void ExpectTapFirst(size_t from) {
    const Raw at = At(0.30 + 0.04 * (m_nTaps % 8), 0.35 + 0.03 * (m_nTaps % 5));
    ++m_nTaps;
    const Pixel want = F().PixelOf(at);
    Send(F().touch(at));
    ASSERT_GE(WaitMotionNear(want, 10000, from), 0) << "tap expected at " << want << "\n" << Diagnostics(from);
    Send(F().lift(at));
    ASSERT_GE(Pointer().WaitButton(PointerEvent::kRelease, 1, 10000, from), 0) << Diagnostics(from);
    const std::vector<PointerEvent> events = Pointer().Events();
    ASSERT_GT(events.size(), from);
    EXPECT_TRUE(Near(events[from], want)) << "first event is not the tap at " << want << "\n" << Diagnostics(from);
    EXPECT_EQ(1, Pointer().Count(PointerEvent::kPress, 1, from)) << Diagnostics(from);
  }

  int m_nTaps = 0;
};

std::string Name(const ::testing::TestParamInfo<BoardFamily>& info) { return info.param.name; }

#define FOR_EVERY_FAMILY_WITH(Suite, caps) \
  INSTANTIATE_TEST_SUITE_P(Families, Suite, ::testing::ValuesIn(rig::FamiliesWith(caps)), Name)

// ---- the stroke ----

class Stroke : public EveryFamily {};

// Every position of a stroke lands where the record and the family's smoothing put it, with
// button 1 held; the lift releases it where the pen was last; one press, one release. A family
// with a smoothing of its own has it switched on (it is off by default), so that it is seen end
// to end with the stroke filter after it; the others draw with the default settings.
TEST_P(Stroke, LandsOnTheCalibratedPixelsWithOnePressAndOneRelease) {
  if (F().smoothing != rig::Smoothing::kNone) {
    ASSERT_TRUE(rig.Tree().Set(F().Section(), "Constants", "STYLE_SMOOTHING", "1"));
  }
  Start();
  const std::vector<Raw> points = StrokePoints();
  const size_t mark = Pointer().Mark();
  StrokeModel model(F().smoothing);
  for (size_t i = 0; i < points.size(); ++i) {
    Send(F().touch(points[i]));
    const Pixel want = model.Next(F().PixelOf(points[i]), F().bOf ? F().bOf(points[i]) : 0);
    ASSERT_GE(WaitMotionNear(want, 5000, mark), 0) << "point " << i << " expected at " << want << "\n"
                                                   << Diagnostics(mark);
    EXPECT_TRUE(rig.PointerNow().mask & Button1Mask) << "button 1 not held at point " << i;
  }
  Send(F().lift(points.back()));
  ASSERT_GE(Pointer().WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  const PointerState after = rig.PointerNow();
  EXPECT_FALSE(after.mask & Button1Mask);
  const Pixel last = F().PixelOf(points.back());
  EXPECT_TRUE(Near(last, Pixel{after.x, after.y}))
      << "the stroke does not end where the pen was last, " << last << ", but at " << Pixel{after.x, after.y};
  // A tap after it orders everything the stroke caused before the tap's own events.
  const size_t tap = Pointer().Mark();
  ExpectTapFirst(tap);
  EXPECT_EQ(1, Pointer().Count(PointerEvent::kPress, 1, mark) - Pointer().Count(PointerEvent::kPress, 1, tap))
      << Diagnostics(mark);
  EXPECT_EQ(1, Pointer().Count(PointerEvent::kRelease, 1, mark) - Pointer().Count(PointerEvent::kRelease, 1, tap))
      << Diagnostics(mark);
  EXPECT_EQ(0, Pointer().Count(PointerEvent::kPress, 3, mark)) << Diagnostics(mark);
}
FOR_EVERY_FAMILY_WITH(Stroke, rig::kStroke);

// ---- nothing stays pressed ----

class UnplugRelease : public EveryFamily {};

// Unplugged in the middle of a stroke: the pointer must not keep button 1 pressed.
TEST_P(UnplugRelease, InMidStrokeReleasesTheButton) {
  Start();
  const std::vector<Raw> points = StrokePoints();
  const size_t mark = Pointer().Mark();
  Send(F().touch(points[0]));
  Send(F().touch(points[1]));
  ASSERT_GE(Pointer().WaitButton(PointerEvent::kPress, 1, 5000, mark), 0) << Diagnostics(mark);
  ASSERT_TRUE(rig.Unplug(F())) << Diagnostics(mark);
  EXPECT_TRUE(rig.Button1ComesUp(5000)) << Diagnostics(mark);
  // The X server's state can be ahead of the events its observer has printed.
  EXPECT_TRUE(Pointer().WaitCount(PointerEvent::kRelease, 1, 1, 5000, mark)) << Diagnostics(mark);
  if (!rig.OverUinput()) return;
  // The device was made for the board, over the desktop's pixels, and went with it: no ghost
  // pointer stays on the desktop.
  UinputRecord record;
  EXPECT_TRUE(WaitUntil([&] { return (record = ReadUinputRecord(Pointer().Output())).destroyed > 0; }, 5000))
      << Diagnostics(mark);
  ASSERT_EQ(1u, record.devices.size()) << Diagnostics(mark);
  EXPECT_NE(std::string::npos, record.devices[0].find("abs=0:0..1919 abs=1:0..1079")) << record.devices[0];
  EXPECT_EQ(1, record.destroyed) << Diagnostics(mark);
}
FOR_EVERY_FAMILY_WITH(UnplugRelease, rig::kUnplugRelease);

class SilenceRelease : public EveryFamily {};

// A touch the board stops reporting without a lift is released; a board the daemon declared
// gone meanwhile is back once it reports again, and draws.
TEST_P(SilenceRelease, ReleasesTheTouchAndTheBoardDrawsAgain) {
  Start();
  const size_t mark = Pointer().Mark();
  const size_t datagrams = rig.Whiteboard().Seen().size();
  Send(F().silentTouch(At(0.35, 0.4)));
  ASSERT_GE(Pointer().WaitButton(PointerEvent::kPress, 1, 5000, mark), 0) << Diagnostics(mark);
  ASSERT_GE(Pointer().WaitButton(PointerEvent::kRelease, 1, 10000, mark), 0) << Diagnostics(mark);
  EXPECT_TRUE(rig.Button1ComesUp(2000)) << Diagnostics(mark);
  EXPECT_EQ(1, Pointer().Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
  Send(F().lift(At(0.35, 0.4)));
  // Gone on silence: back with the next frames or reports.
  rig.Whiteboard().Receive(200);
  const std::vector<std::string>& seen = rig.Whiteboard().Seen();
  bool gone = false;
  for (size_t i = datagrams; i < seen.size(); ++i) gone = gone || seen[i] == "#Zyn@DisConnect@" + F().LinkName();
  if (gone) {
    ASSERT_TRUE(rig.Whiteboard().WaitFor("#Zyn@Connect@" + F().LinkName(), 10000)) << Diagnostics(mark);
    if (F().settle) {
      ASSERT_EQ("", F().settle(rig));
    }
  }
  ExpectTapFirst(Pointer().Mark());
}
FOR_EVERY_FAMILY_WITH(SilenceRelease, rig::kSilenceRelease);

// ---- calibration ----

class Calibration : public EveryFamily {};

// A 9-point run over the control channel stores one trimmed average per target; the run ends
// with the pointer put where the pen was, without a press, and the board then maps the middle
// target's board point onto it.
TEST_P(Calibration, NinePointRunThroughTheControlChannelIsStoredAndUsed) {
  Start(false);
  ChildProcess tool({IPC_PROBE_BIN, std::to_string(rig.Port()), "Orient", "9"});
  ASSERT_NE(std::string::npos, tool.WaitFor("start 1\n", 10000)) << tool.Output() << Diagnostics();
  const size_t mark = Pointer().Mark();
  std::vector<Raw> dots;
  size_t seen = 0, last = 0;
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      const Raw at = At(0.12 + 0.36 * col, 0.14 + 0.35 * row);
      const Raw off = {at.x + std::round(0.02 * F().span), at.y + std::round(0.02 * F().span)};
      if (col == 2 && row == 2) last = Pointer().Mark();
      // A lift where the pen is about to land first: the UI board's filter does not believe the
      // first report after a jump across the board, and the lift is the one it may drop.
      Send(F().lift(off));
      if (F().stray)
        for (int i = 0; i < 3; ++i) Send(F().stray(off));
      // Reports skipped, 10 averaged without their largest and smallest, one completes.
      for (int i = 0; i < F().CalibrationSkip(); ++i) Send(F().touch(off));
      for (int i = 0; i < 11; ++i) Send(F().touch(i == 4 ? off : at));
      Send(F().lift(at));
      const Raw d = F().Decoded(at);
      dots.push_back({std::trunc(d.x), std::trunc(d.y)});
      seen = tool.WaitFor("advise 9\n", 10000, seen);
      ASSERT_NE(std::string::npos, seen) << "target " << dots.size() << "\n" << tool.Output() << Diagnostics();
    }
  }
  // The run's end: the pointer is put where the pen was.
  ASSERT_GE(Pointer().WaitFor([](const PointerEvent& e) { return e.kind == PointerEvent::kMotion; }, 10000, last), 0)
      << Diagnostics(mark);
  tool.Stop();
  const std::string section = F().Section();
  ASSERT_TRUE(WaitUntil([&] { return rig.Tree().Get(section, "coordinate", "dotNum") == "9"; }, 10000))
      << Diagnostics(mark);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(rig::Pair(dots[i]), rig.Tree().Get(section, "coordinate", "dot" + std::to_string(i))) << i;
  EXPECT_EQ(0, Pointer().Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  // Back in normal mode with the new record: the middle target's board point lands on it.
  const size_t after = Pointer().Mark();
  const Raw centre = At(0.48, 0.49);
  Send(F().touch(centre));
  Send(F().lift(centre));
  const Pixel want = {rig::Target(rig::kWidth, 1, 3), rig::Target(rig::kHeight, 1, 3)};
  ASSERT_GE(Pointer().WaitButton(PointerEvent::kRelease, 1, 10000, after), 0) << Diagnostics(after);
  const std::vector<PointerEvent> events = Pointer().Events();
  ASSERT_EQ(PointerEvent::kMotion, events[after].kind) << Diagnostics(after);
  EXPECT_EQ(want, (Pixel{events[after].x, events[after].y})) << Diagnostics(after);
}
FOR_EVERY_FAMILY_WITH(Calibration, rig::kCalibration);

// ---- soft keys ----

class SoftKeys : public EveryFamily {};

// With soft keys on and their positions learned, a touch on a printed key sends its action to
// the whiteboard application (after the double-press time) and clicks nothing; a touch beside
// the keys draws.
TEST_P(SoftKeys, AKeyTouchSendsItsActionAndClicksNothing) {
  const std::string section = F().Section();
  ASSERT_TRUE(rig.Tree().Set(section, "Flag", "Enable_Soft_Sidekey", "1"));
  // Two columns of 14 at the board's sides, as sidekey-tool learns them.
  auto key = [&](int i) { return At(i < 14 ? 0.04 : 0.96, 0.10 + 0.06 * (i % 14)); };
  for (int i = 0; i < 28; ++i) ASSERT_TRUE(rig.Tree().Set(section, "HOTKEY", "key" + std::to_string(i), rig::Pair(key(i))));
  ASSERT_TRUE(rig.Tree().Set(section, "Constants", "SIDEKEY_POINT_SIZE", std::to_string(static_cast<int>(0.02 * F().span))));
  Start();
  const size_t mark = Pointer().Mark();
  for (int i = 0; i < 3; ++i) Send(F().touch(key(5)));
  Send(F().lift(key(5)));
  EXPECT_TRUE(rig.Whiteboard().WaitFor("bpen", 5000)) << Diagnostics(mark);
  ExpectTapFirst(mark);
}
FOR_EVERY_FAMILY_WITH(SoftKeys, rig::kSoftKeys);

// ---- two users ----

struct TwoUserMode {
  const char* message;  // what the whiteboard application sends, the port appended
  unsigned cap;
};

class TwoUsers : public EveryFamily {
 protected:
  // Pointer T on the left of the screen and pointer S on the right, both at once: S becomes
  // second-user records at the application's port, T stays the system pointer; "ShutDownDual"
  // closes the port and leaves one pointer.
  void BothDraw(const TwoUserMode& mode) {
    Start();
    TcpListener second;
    ASSERT_GT(second.Port(), 0);
    ASSERT_TRUE(rig.Whiteboard().SendTo(kLinkPort, mode.message + std::to_string(second.Port())));
    ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
    // The mode is in force once the work thread has come back from the connect: a tap it draws
    // after the accept shows that.
    ExpectTapFirst(Pointer().Mark());
    const size_t mark = Pointer().Mark();
    const Raw t[] = {At(0.15, 0.30), At(0.18, 0.33), At(0.21, 0.36)};
    const Raw s[] = {At(0.75, 0.60), At(0.78, 0.62), At(0.81, 0.64)};
    for (int i = 0; i < 3; ++i) Send(F().pair(t[i], s[i], true));
    Send(F().pair(t[2], s[2], false));
    const std::vector<SecondUserRecord> got = ReadSecondUserRecords(second, 5);
    const SecondUserRecord want[] = {{1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}};  // code, point of s
    ASSERT_EQ(5u, got.size()) << Diagnostics(mark);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(want[i].code, got[i].code) << i;
      EXPECT_EQ(F().PixelOf(s[want[i].x]), (Pixel{got[i].x, got[i].y})) << "record " << i;
    }
    ASSERT_GE(Pointer().WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    const PointerState now = rig.PointerNow();
    EXPECT_EQ(F().PixelOf(t[2]), (Pixel{now.x, now.y})) << Diagnostics(mark);
    for (const PointerEvent& e : Pointer().Events())
      EXPECT_LT(e.x, rig::kWidth / 2) << "the second user's touch reached the system pointer\n" << Diagnostics(mark);
    EXPECT_EQ(1, Pointer().Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
    ASSERT_TRUE(rig.Whiteboard().SendTo(kLinkPort, "#Zyn@ShutDownDual"));
    EXPECT_TRUE(second.WaitClosed(5000)) << Diagnostics(mark);
    ExpectTapFirst(Pointer().Mark());
  }
};

class Dual : public TwoUsers {};
TEST_P(Dual, SecondPointerGoesToTheApplicationsPort) { BothDraw({"#Zyn@StartDual@", rig::kDual}); }
FOR_EVERY_FAMILY_WITH(Dual, rig::kDual);

class Split : public TwoUsers {};
TEST_P(Split, RightHalfGoesToTheApplicationsPort) { BothDraw({"#Zyn@StartDualSplit@", rig::kSplit}); }
FOR_EVERY_FAMILY_WITH(Split, rig::kSplit);

// ---- replug ----

class Replug : public EveryFamily {};

// The whiteboard application hears of arrival and removal, and again after a replug once the
// daemon has closed the link; the board draws each time.
TEST_P(Replug, AnnouncedAgainAndDraws) {
  Start();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) {
      ASSERT_EQ("", rig.Plug(F()));
    }
    ExpectTapFirst(Pointer().Mark());
    ASSERT_TRUE(rig.Unplug(F())) << Diagnostics();
    ASSERT_TRUE(rig.WaitLinkClosed(10000)) << "the link stayed open\n" << Diagnostics();
  }
}
FOR_EVERY_FAMILY_WITH(Replug, rig::kReplug);

}  // namespace
