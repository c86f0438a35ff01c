// The two-point touch frames IRX and DVT as a classroom meets them: board-server on a private X
// server takes a frame that board-sim plays with the ids of the tests' catalogue; a fake
// whiteboard application listens on the local link and, in the two-user modes, on the
// second-user connection. What counts is what the X server, the whiteboard application and its
// second user's port see.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "RigTest.h"
#include "FourPointRun.h"
#include "PenReports.h"
#include "TouchReport.h"

namespace {

using rig::kHeight;
using rig::kWidth;
using rig::Pixel;
using touchreport::Lift;
using touchreport::Point;
using touchreport::Touch;

constexpr int kLinkPort = 9999;

// What a frame family's own tests need beyond its description.
struct TouchFrame {
  const char* family;
  uint8_t id;       // report identifier
  uint8_t otherId;  // another frame's identifier
  int deadBand;     // pixels either side of the split that move nothing
  int scale;        // the tool thresholds compare this multiple of the press value
};
void PrintTo(const TouchFrame& s, std::ostream* out) { *out << s.family; }

const TouchFrame kIrx = {"IRX", touchreport::kIrxId, touchreport::kDvtId, 9, 5};
const TouchFrame kDvt = {"DVT", touchreport::kDvtId, touchreport::kIrxId, 3, 1};
const TouchFrame kIrxSecondCode = {"IRX11", touchreport::kIrxId, touchreport::kDvtId, 9, 5};
const TouchFrame kIrxUinput = {"IRXoverUinput", touchreport::kIrxId, touchreport::kDvtId, 9, 5};

class TouchFrames : public RigTest, public ::testing::WithParamInterface<TouchFrame> {
 protected:
  TouchFrames() : RigTest(RigOptions{true, rig::Family(GetParam().family).uinput}) {}

  const TouchFrame& S() const { return GetParam(); }
  const rig::BoardFamily& F() const { return rig::Family(S().family); }
  // The board's pointer now: the X server's, or the uinput device's from its record.
  PointerState PointerNow() { return rig.PointerNow(); }

  // A 4-point record whose board points are its targets: a raw position lands on that pixel.
  void PixelRecord() {
    const char* dots[4] = {"(76.000000,43.000000)", "(76.000000,1036.000000)", "(1843.000000,43.000000)",
                           "(1843.000000,1036.000000)"};
    ASSERT_TRUE(tree.Set(F().Section(), "coordinate", "dotNum", "4"));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(tree.Set(F().Section(), "coordinate", "dot" + std::to_string(i), dots[i]));
  }

  void Start() {
    // These tests follow where the frames' reports land (midpoints, identifiers, gestures, the
    // two users): the pointer is drawn as the style leaves it. The stroke filter after it is seen
    // in the families' stroke test.
    ASSERT_TRUE(tree.Set(F().Section(), "Constants", "STROKE_FILTER", "0"));
    rig.SetServerEnv("BOARD_WHITEBOARD_RUN", tree.Home() + "/no-whiteboard");
    StartBoard(F());
  }

  void Send(const Point& a, const Point& b = Point()) { ASSERT_TRUE(sim->SendLine(touchreport::Line(S().id, a, b))); }
  void SendLine(const std::string& line) { ASSERT_TRUE(sim->SendLine(line)); }

  // A message of the whiteboard application; waits for the server's trace that it acted on it.
  void Tell(const std::string& message, const std::string& trace) {
    const size_t from = server->Output().size();
    ASSERT_TRUE(app->SendTo(kLinkPort, message));
    ASSERT_NE(std::string::npos, server->WaitFor(trace, 5000, from)) << message << "\n" << Diagnostics();
  }

  void SingleModeTouchesAtTheMidpoint();

  // One touch at a new place, alone: the first event from `from` on must be its motion.
  void ExpectSentinelFirst(size_t from, Pixel at) {
    Send(Touch(at.x, at.y));
    Send(Lift(at.x, at.y));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 10000, from), 0) << Diagnostics(from);
    std::vector<PointerEvent> events = pointer->Events();
    ASSERT_GT(events.size(), from);
    EXPECT_EQ(PointerEvent::kMotion, events[from].kind) << Diagnostics(from);
    EXPECT_EQ(at, (Pixel{events[from].x, events[from].y})) << Diagnostics(from);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, from)) << Diagnostics(from);
  }

  // A touch on pointer T's side right after a two-user mode began: the mode is in force once
  // the work thread has drawn it (it came back from the connect).
  void ExpectModeInForce() { ExpectSentinelFirst(pointer->Mark(), {250 + 10 * m_nModes++, 250}); }

  int m_nModes = 0;
};

// Two fingers in single mode are one touch at their middle; the lift releases the button.
void TouchFrames::SingleModeTouchesAtTheMidpoint() {
  PixelRecord();
  Start();
  const size_t mark = pointer->Mark();
  Send(Touch(100, 200, 1), Touch(301, 401, 2));
  ASSERT_GE(pointer->WaitMotionTo(200, 300, 5000, mark), 0) << Diagnostics(mark);
  ASSERT_GE(pointer->WaitButton(PointerEvent::kPress, 1, 5000, mark), 0) << Diagnostics(mark);
  EXPECT_TRUE(PointerNow().mask & Button1Mask);
  Send(Touch(500, 300, 1), Touch(701, 501, 2));
  ASSERT_GE(pointer->WaitMotionTo(600, 400, 5000, mark), 0) << Diagnostics(mark);
  Send(Lift(500, 300, 1), Lift(701, 501, 2));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  const PointerState after = PointerNow();
  EXPECT_EQ((Pixel{600, 400}), (Pixel{after.x, after.y}));
  // A touch after it orders whatever the two fingers caused before its own events.
  const size_t sentinel = pointer->Mark();
  ExpectSentinelFirst(sentinel, {900, 700});
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark) - pointer->Count(PointerEvent::kPress, 1, sentinel));
  EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark) - pointer->Count(PointerEvent::kRelease, 1, sentinel));
}
TEST_P(TouchFrames, SingleModeTouchesAtTheMidpoint) { SingleModeTouchesAtTheMidpoint(); }

// In dual mode, identifiers that change with every report: still one touch per pointer, nothing
// left held. (What the second user's touch becomes is the dual behaviour every family with it
// shares.)
TEST_P(TouchFrames, DualModeWithChangingIdentifiersLeavesNothingHeld) {
  PixelRecord();
  Start();
  TcpListener second;
  ASSERT_GT(second.Port(), 0);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDual@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  ExpectModeInForce();
  const size_t mark = pointer->Mark();
  for (int i = 0; i < 20; ++i) Send(Touch(400 + 5 * i, 400, 2 * i + 10), Touch(1400, 400 + 5 * i, 2 * i + 11));
  Send(Lift(495, 400, 60), Lift(1400, 495, 61));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  EXPECT_TRUE(rig.Button1ComesUp(2000)) << Diagnostics(mark);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@ShutDownDual"));
  EXPECT_TRUE(second.WaitClosed(5000)) << Diagnostics(mark);
  const size_t sentinel = pointer->Mark();
  ExpectSentinelFirst(sentinel, {700, 700});
  EXPECT_EQ(pointer->Count(PointerEvent::kPress, 1, mark) - pointer->Count(PointerEvent::kPress, 1, sentinel),
            pointer->Count(PointerEvent::kRelease, 1, mark) - pointer->Count(PointerEvent::kRelease, 1, sentinel))
      << Diagnostics(mark);
}

// Split mode with the split from "WorkRect": a touch inside the dead band moves nothing, and
// one user alone on the right is the second user's pointer, not the X pointer. (Two users at
// once is the split behaviour every family with it shares.)
TEST_P(TouchFrames, SplitModeDeadBandAndTheRightHalfAlone) {
  PixelRecord();
  Start();
  TcpListener second;
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDualSplit@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  ExpectModeInForce();
  Tell("#Zyn@WorkRect@100,0,1600,1080", "mid = 900");
  const size_t mark = pointer->Mark();
  // Inside the dead band, from either side.
  for (int x : {900 - S().deadBand, 900, 900 + S().deadBand}) {
    Send(Touch(x, 500));
    Send(Lift(x, 500));
  }
  // One user alone on the right: the second user's pointer, not the X pointer.
  Send(Touch(1700, 300));
  Send(Lift(1700, 300));
  const std::vector<SecondUserRecord> alone = ReadSecondUserRecords(second, 3);
  ASSERT_EQ(3u, alone.size()) << Diagnostics(mark);
  EXPECT_EQ((Pixel{1700, 300}), (Pixel{alone[1].x, alone[1].y}));
  // Nothing of it reached the X pointer: a touch on the left is the first thing it sees.
  ExpectSentinelFirst(mark, {400, 500});
}

// Gesture on: the first two reports of a touch move nothing; the third tells the whiteboard
// application the tool by the contact size, then the pointer touches at all three.
TEST_P(TouchFrames, GestureClassifiesTheThirdReport) {
  PixelRecord();
  ASSERT_TRUE(tree.Set(F().Section(), "DriverSet", "GESTURE_T", "1"));
  ASSERT_TRUE(tree.Set(F().Section(), "DriverSet", "VALUE1_T", std::to_string(5 * S().scale)));
  ASSERT_TRUE(tree.Set(F().Section(), "DriverSet", "VALUE2_T", std::to_string(20 * S().scale)));
  Start();
  const struct {
    int d;
    const char* sent;
  } cases[] = {{3, "pend"}, {12, "moue"}, {30, "earh"}};
  int y = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    y += 150;
    const size_t mark = pointer->Mark();
    Send(Touch(300, y, 1, 10 * c.d));
    Send(Touch(320, y, 1, 10 * c.d));
    // That these two move nothing shows only as nothing happening for a while: the one wait
    // here that no event can end.
    usleep(300000);
    EXPECT_EQ(0u, pointer->Events().size() - mark) << Diagnostics(mark);
    EXPECT_EQ("", app->Receive(100));
    Send(Touch(340, y, 1, 10 * c.d));
    EXPECT_EQ(c.sent, app->Receive(5000)) << Diagnostics(mark);
    // Three motions (the observer sees where the pointer is when it looks, so only the last
    // position is certain), then the button is held at the third report's place.
    EXPECT_TRUE(pointer->WaitCount(PointerEvent::kMotion, 0, 3, 5000, mark)) << Diagnostics(mark);
    ASSERT_GE(pointer->WaitMotionTo(340, y, 5000, mark), 0) << Diagnostics(mark);
    EXPECT_EQ(PointerEvent::kMotion, pointer->Events()[mark].kind) << Diagnostics(mark);
    EXPECT_TRUE(QueryPointer(rig.Display()).mask & Button1Mask);
    Send(Lift(340, y));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  }
}

// A 4-point calibration as orient-tool runs it, with the targets spread over most of the 16-bit
// positions the frame can report: every target is taken, the calibration is in force after the
// last "fin", and touches between the targets land on the linear map through the stored points.
TEST_P(TouchFrames, FourPointCalibrationOverTheWholeRange) {
  Start();
  fourpoint::Run run = fourpoint::On(F(), port, tree, *pointer);
  const fourpoint::Raw targets[4] = {{3000, 2500}, {3000, 63000}, {62000, 2500}, {62000, 63000}};
  std::copy(targets, targets + 4, run.targets);
  run.between = {{20000, 30000}, {45000, 12000}, {33000, 60000}, {8000, 50000}};
  auto at = [](fourpoint::Raw r, bool touching) {
    const int x = static_cast<int>(r.x), y = static_cast<int>(r.y);
    return touching ? Touch(x, y) : Lift(x, y);
  };
  // 8 reports skipped, 10 averaged, one completes: a few more, as a finger stays a little longer.
  run.hold = [&](fourpoint::Raw r) {
    for (int i = 0; i < 25; ++i) Send(at(r, true));
    Send(at(r, false));
  };
  run.tap = [&](fourpoint::Raw r) {
    Send(at(r, true));
    Send(at(r, false));
  };
  run.diagnostics = [this] { return Diagnostics(); };
  fourpoint::RunAndCheck(run);
}

// Reports the frame must not act on, each followed by a touch that must be the first thing the
// X server sees.
TEST_P(TouchFrames, BadReportsHaveNoPointerEffect) {
  PixelRecord();
  Start();
  std::vector<uint8_t> shortReport = touchreport::Frame(S().id, Touch(800, 800));
  shortReport.resize(30);
  std::vector<std::pair<std::string, std::string>> bad = {
      {"another frame's identifier", touchreport::Line(S().otherId, Touch(800, 800))},
      {"identifier 0", touchreport::Line(0, Touch(800, 800))},
      {"a short report", penreport::RawLine(shortReport)},
      {"status 0x44", touchreport::Line(S().id, Point{0x44, 1, 800, 800, 0, 0})},
      {"status 0x80 beside a lift", touchreport::Line(S().id, Point{0x80, 1, 800, 800, 0, 0}, Lift())},
  };
  if (S().id == touchreport::kDvtId) {
    // Converted beyond the screen's edge.
    bad.push_back({"right of the screen", touchreport::Line(S().id, Touch(kWidth + 1, 500))});
    bad.push_back({"below the screen", touchreport::Line(S().id, Touch(500, kHeight + 1))});
    bad.push_back({"far outside", touchreport::Line(S().id, Touch(65535, 65535))});
  }
  int k = 0;
  for (const auto& b : bad) {
    SCOPED_TRACE(b.first);
    const size_t mark = pointer->Mark();
    SendLine(b.second);
    ExpectSentinelFirst(mark, {300 + 40 * k, 300 + 20 * k});
    ++k;
  }
  EXPECT_TRUE(server->Running());
}

// A second user's port that accepts and never reads: once its buffers are full the connection
// is given up, and pointer T keeps following the first user throughout.
TEST_P(TouchFrames, SecondUserPortThatNeverReadsLeavesPointerTWorking) {
  PixelRecord();
  Start();
  TcpListener second(1024);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDual@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  ExpectModeInForce();
  const size_t mark = pointer->Mark();
  // Far more records than the connection's buffers hold.
  for (int batch = 0; batch < 40; ++batch) {
    std::string lines;
    for (int i = 0; i < 100; ++i) {
      const int k = batch * 100 + i;
      lines += touchreport::Line(S().id, Touch(200 + k % 400, 300 + (k / 400) * 10, 1),
                                 Touch(1200 + k % 400, 600, 2)) + "\n";
    }
    lines.pop_back();
    SendLine(lines);
    usleep(20000);
  }
  const int lastT = 200 + 3999 % 400;
  ASSERT_GE(pointer->WaitMotionTo(lastT, 300 + (3999 / 400) * 10, 15000, mark), 0) << Diagnostics(mark);
  EXPECT_NE(std::string::npos, server->WaitFor("dual: connection lost", 5000)) << Diagnostics(mark);

  // Still prompt afterwards.
  Send(Lift(lastT, 390, 1), Lift(1200, 600, 2));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 3000, mark), 0) << Diagnostics(mark);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@ShutDownDual"));
  ExpectSentinelFirst(pointer->Mark(), {800, 800});
  EXPECT_TRUE(server->Running());
}

INSTANTIATE_TEST_SUITE_P(Frames, TouchFrames, ::testing::Values(kIrx, kDvt),
                         [](const ::testing::TestParamInfo<TouchFrame>& info) { return info.param.family; });

// Style 11 is the same frame as style 10 under another name on the local link.
class SecondIrxCode : public TouchFrames {};
TEST_P(SecondIrxCode, SingleModeTouchesAtTheMidpoint) {
  PixelRecord();
  Start();
  const size_t mark = pointer->Mark();
  Send(Touch(100, 200, 1), Touch(301, 401, 2));
  Send(Lift(100, 200, 1), Lift(301, 401, 2));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  std::vector<PointerEvent> events = pointer->Events();
  EXPECT_EQ((Pixel{200, 300}), (Pixel{events[mark].x, events[mark].y}));
}
INSTANTIATE_TEST_SUITE_P(Frames, SecondIrxCode, ::testing::Values(kIrxSecondCode),
                         [](const ::testing::TestParamInfo<TouchFrame>& info) { return info.param.family; });

// The same frame with the pointer output through uinput: the same pixels and clicks, read from the
// event stream of the device.
class OverUinput : public TouchFrames {};
TEST_P(OverUinput, SingleModeTouchesAtTheMidpoint) { SingleModeTouchesAtTheMidpoint(); }
INSTANTIATE_TEST_SUITE_P(Frames, OverUinput, ::testing::Values(kIrxUinput),
                         [](const ::testing::TestParamInfo<TouchFrame>& info) { return info.param.family; });

}  // namespace
