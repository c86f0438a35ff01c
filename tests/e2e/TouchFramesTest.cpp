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

#include "ChildProcess.h"
#include "FourPointRun.h"
#include "InstallTree.h"
#include "PenReports.h"
#include "PointerLog.h"
#include "Sockets.h"
#include "TouchReport.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

using touchreport::Lift;
using touchreport::Point;
using touchreport::Touch;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWhiteboardPort = 10000;
constexpr int kLinkPort = 9999;

struct Pixel {
  int x, y;
  bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const Pixel& p) { return out << "(" << p.x << ", " << p.y << ")"; }

// Target position of grid column/row i of n along a screen side, in whole pixels.
int Target(int side, int i, int n) { return static_cast<int>(side * 0.92 / (n - 1) * i + side * 0.04); }

struct Record {
  int code, x, y;
};

struct TouchFrame {
  const char* name;
  const char* plug;     // board-sim's plug arguments: the catalogue's ids
  const char* section;  // configuration section
  const char* link;     // the style's name on the local link
  uint8_t id;           // report identifier
  uint8_t otherId;      // another frame's identifier
  int deadBand;         // pixels either side of the split that move nothing
  int scale;            // the tool thresholds compare this multiple of the press value
  int code;             // style code
};
void PrintTo(const TouchFrame& s, std::ostream* out) { *out << s.name; }

const TouchFrame kIrx = {"IRX", "hid 1314:200A", "ZynBoardWorkIRX", "StyleIRXG", touchreport::kIrxId,
                         touchreport::kDvtId, 9, 5, 10};
const TouchFrame kIrxSecondCode = {"IRX11", "hid 1314:200B", "ZynBoardWorkIRX", "StyleIRXDG",
                                   touchreport::kIrxId, touchreport::kDvtId, 9, 5, 11};
const TouchFrame kDvt = {"DVT", "hid 1314:2011", "ZynBoardWorkDVT", "StyleDVT", touchreport::kDvtId,
                         touchreport::kIrxId, 3, 1, 17};

class TouchFrames : public ::testing::TestWithParam<TouchFrame> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Ok());
    port = FreeTcpPort();
    ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(port)));
    app.reset(new UdpPeer(kWhiteboardPort));
    ASSERT_TRUE(app->Ok()) << "UDP port " << kWhiteboardPort << " is taken";
    pointer.reset(new PointerLog(x.Display()));
    ASSERT_TRUE(pointer->Ok()) << x.Display() << ": " << pointer->Output();
  }

  const TouchFrame& S() const { return GetParam(); }

  // A 4-point record whose board points are its targets: a raw position lands on that pixel.
  void PixelRecord() {
    const char* dots[4] = {"(76.000000,43.000000)", "(76.000000,1036.000000)", "(1843.000000,43.000000)",
                           "(1843.000000,1036.000000)"};
    ASSERT_TRUE(tree.Set(S().section, "coordinate", "dotNum", "4"));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(tree.Set(S().section, "coordinate", "dot" + std::to_string(i), dots[i]));
  }

  std::string SimSocket() const { return tree.Home() + "/board.sock"; }

  void Start() {
    sim.reset(new ChildProcess({BOARD_SIM_BIN, SimSocket()}));
    ASSERT_NE(std::string::npos, sim->WaitFor("ready\n", 10000)) << sim->Output();
    auto env = tree.Env();
    env["DISPLAY"] = x.Display();
    env["BOARD_SIM_SOCKET"] = SimSocket();
    env["BOARD_DRIVER_BOARDS"] = std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data/two-point-frames.xml";
    env["BOARD_WHITEBOARD_RUN"] = tree.Home() + "/no-whiteboard";
    server.reset(new ChildProcess({BOARD_SERVER_BIN}, env));
    ASSERT_NE(std::string::npos, sim->WaitFor("connected\n", 15000)) << server->Output();
    ASSERT_TRUE(sim->SendLine(std::string("plug ") + S().plug));
    EXPECT_EQ(std::string("#Zyn@Connect@") + S().link, app->Receive(15000)) << Diagnostics();
    EXPECT_EQ("#Zyn@IsStart", app->Receive(2000)) << Diagnostics();
  }

  void Send(const Point& a, const Point& b = Point()) { ASSERT_TRUE(sim->SendLine(touchreport::Line(S().id, a, b))); }
  void SendLine(const std::string& line) { ASSERT_TRUE(sim->SendLine(line)); }

  // A message of the whiteboard application; waits for the server's trace that it acted on it.
  void Tell(const std::string& message, const std::string& trace) {
    const size_t from = server->Output().size();
    ASSERT_TRUE(app->SendTo(kLinkPort, message));
    ASSERT_NE(std::string::npos, server->WaitFor(trace, 5000, from)) << message << "\n" << Diagnostics();
  }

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

  // Reads `n` second-user records.
  static std::vector<Record> Records(TcpListener& second, size_t n) {
    std::vector<Record> out;
    for (size_t i = 0; i < n; ++i) {
      const std::string bytes = second.ReadExactly(20, 5000);
      if (bytes.size() != 20) break;
      int32_t v[5];
      memcpy(v, bytes.data(), sizeof v);  // little-endian host
      if (v[0] != -1 || v[1] != -1) break;
      out.push_back({v[2], v[3], v[4]});
    }
    return out;
  }

  std::string Diagnostics(size_t from = 0) {
    std::string text = "pointer events:\n" + pointer->Describe(from);
    text += "link datagrams:";
    for (const std::string& d : app->Seen()) text += " [" + d + "]";
    if (server) text += "\nserver output (tail):\n" + Tail(server->Output());
    return text;
  }
  static std::string Tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

  Xvfb x{kWidth, kHeight};
  InstallTree tree;
  int port = 0;
  std::unique_ptr<UdpPeer> app;
  std::unique_ptr<PointerLog> pointer;
  std::unique_ptr<ChildProcess> sim;
  std::unique_ptr<ChildProcess> server;
};

// Two fingers in single mode are one touch at their middle; the lift releases the button.
TEST_P(TouchFrames, SingleModeTouchesAtTheMidpoint) {
  PixelRecord();
  Start();
  const size_t mark = pointer->Mark();
  Send(Touch(100, 200, 1), Touch(301, 401, 2));
  ASSERT_GE(pointer->WaitMotionTo(200, 300, 5000, mark), 0) << Diagnostics(mark);
  ASSERT_GE(pointer->WaitButton(PointerEvent::kPress, 1, 5000, mark), 0) << Diagnostics(mark);
  EXPECT_TRUE(QueryPointer(x.Display()).mask & Button1Mask);
  Send(Touch(500, 300, 1), Touch(701, 501, 2));
  ASSERT_GE(pointer->WaitMotionTo(600, 400, 5000, mark), 0) << Diagnostics(mark);
  Send(Lift(500, 300, 1), Lift(701, 501, 2));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  usleep(200000);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark));
  const PointerState after = QueryPointer(x.Display());
  EXPECT_EQ((Pixel{600, 400}), (Pixel{after.x, after.y}));
}

// "StartDual": the second touch becomes second-user records at that port while the first
// drives the X pointer; "ShutDownDual" ends it.
TEST_P(TouchFrames, StartDualSendsTheSecondTouchToThatPort) {
  PixelRecord();
  Start();
  TcpListener second;
  ASSERT_GT(second.Port(), 0);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDual@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  usleep(200000);  // the connection is the application's once its command has returned
  const size_t mark = pointer->Mark();
  Send(Touch(300, 300, 3), Touch(1500, 800, 4));
  Send(Touch(320, 310, 3), Touch(1520, 810, 4));
  Send(Touch(340, 320, 3), Touch(1540, 820, 4));
  Send(Lift(340, 320, 3), Lift(1540, 820, 4));
  const std::vector<Record> got = Records(second, 5);
  const Record want[] = {{1, 1500, 800}, {0, 1500, 800}, {1, 1520, 810}, {1, 1540, 820}, {2, 1540, 820}};
  ASSERT_EQ(5u, got.size()) << Diagnostics(mark);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(want[i].code, got[i].code) << i;
    EXPECT_EQ((Pixel{want[i].x, want[i].y}), (Pixel{got[i].x, got[i].y})) << i;
  }
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  EXPECT_GE(pointer->WaitMotionTo(340, 320, 100, mark), 0) << Diagnostics(mark);
  for (const PointerEvent& e : pointer->Events())
    EXPECT_LT(e.x, 1000) << "the second user's touch reached the X pointer\n" << Diagnostics(mark);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  // Identifiers that change with every report: still one touch per pointer, nothing left held.
  for (int i = 0; i < 20; ++i) Send(Touch(400 + 5 * i, 400, 2 * i + 10), Touch(1400, 400 + 5 * i, 2 * i + 11));
  Send(Lift(495, 400, 60), Lift(1400, 495, 61));
  usleep(500000);
  EXPECT_EQ(pointer->Count(PointerEvent::kPress, 1, mark), pointer->Count(PointerEvent::kRelease, 1, mark));
  EXPECT_FALSE(QueryPointer(x.Display()).mask & Button1Mask) << Diagnostics(mark);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@ShutDownDual"));
  usleep(300000);
  ExpectSentinelFirst(pointer->Mark(), {700, 700});
}

// Split mode with the split from "WorkRect": each half of the screen has its own user, both at
// once; a touch inside the dead band moves nothing.
TEST_P(TouchFrames, SplitModeGivesEachHalfItsOwnUser) {
  PixelRecord();
  Start();
  TcpListener second;
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDualSplit@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  usleep(200000);  // the connection is the application's once its command has returned
  Tell("#Zyn@WorkRect@100,0,1600,1080", "mid = 900");
  const size_t mark = pointer->Mark();
  // Inside the dead band, from either side.
  for (int x : {900 - S().deadBand, 900, 900 + S().deadBand}) {
    Send(Touch(x, 500));
    Send(Lift(x, 500));
  }
  usleep(400000);
  EXPECT_EQ(0u, pointer->Events().size() - mark) << Diagnostics(mark);
  // Two users at once, one on each side.
  for (int i = 0; i < 3; ++i) Send(Touch(400 + 10 * i, 500, 1), Touch(1400 + 10 * i, 600, 2));
  Send(Lift(420, 500, 1), Lift(1420, 600, 2));
  ASSERT_GE(pointer->WaitMotionTo(420, 500, 5000, mark), 0) << Diagnostics(mark);
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  const std::vector<Record> got = Records(second, 5);
  ASSERT_EQ(5u, got.size()) << Diagnostics(mark);
  EXPECT_EQ(0, got[1].code);
  EXPECT_EQ((Pixel{1400, 600}), (Pixel{got[1].x, got[1].y}));
  EXPECT_EQ((Pixel{1420, 600}), (Pixel{got[3].x, got[3].y}));
  EXPECT_EQ(2, got[4].code);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  for (const PointerEvent& e : pointer->Events()) EXPECT_LT(e.x, 900) << Diagnostics(mark);
  // One user alone on the right: the second user's pointer, not the X pointer.
  const size_t right = pointer->Mark();
  Send(Touch(1700, 300));
  Send(Lift(1700, 300));
  const std::vector<Record> alone = Records(second, 3);
  ASSERT_EQ(3u, alone.size());
  EXPECT_EQ((Pixel{1700, 300}), (Pixel{alone[1].x, alone[1].y}));
  usleep(200000);
  EXPECT_EQ(0u, pointer->Events().size() - right) << Diagnostics(right);
}

// Gesture on: the first two reports of a touch move nothing; the third tells the whiteboard
// application the tool by the contact size, then the pointer touches at all three.
TEST_P(TouchFrames, GestureClassifiesTheThirdReport) {
  PixelRecord();
  ASSERT_TRUE(tree.Set(S().section, "DriverSet", "GESTURE_T", "1"));
  ASSERT_TRUE(tree.Set(S().section, "DriverSet", "VALUE1_T", std::to_string(5 * S().scale)));
  ASSERT_TRUE(tree.Set(S().section, "DriverSet", "VALUE2_T", std::to_string(20 * S().scale)));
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
    EXPECT_TRUE(QueryPointer(x.Display()).mask & Button1Mask);
    Send(Lift(340, y));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  }
}

// A 9-point calibration through the control channel stores one average per target from point
// 1's touches; the board then maps the middle target's board point onto it.
TEST_P(TouchFrames, NinePointCalibrationThroughTheControlChannel) {
  Start();
  ChildProcess tool({IPC_PROBE_BIN, std::to_string(port), "Orient", "9"});
  ASSERT_NE(std::string::npos, tool.WaitFor("start 1\n", 10000)) << tool.Output() << Diagnostics();
  const size_t mark = pointer->Mark();
  const double rawMax = 32767;
  std::vector<Pixel> dots;
  size_t seen = 0;
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      const Pixel at = {static_cast<int>(std::round((0.12 + 0.36 * col) * rawMax)),
                        static_cast<int>(std::round((0.14 + 0.35 * row) * rawMax))};
      const Pixel off = {at.x + 600, at.y + 600};
      // 8 reports skipped, 10 averaged without their largest and smallest, one completes; a
      // status the frame does not define in between counts for nothing.
      for (int i = 0; i < 8; ++i) Send(Touch(off.x, off.y));
      for (int i = 0; i < 11; ++i) {
        if (i == 3) Send(Point{0x44, 1, 100, 100, 0, 0});
        Send(i == 4 ? Touch(off.x, off.y) : Touch(at.x, at.y));
      }
      Send(Lift(at.x, at.y));
      dots.push_back(at);
      seen = tool.WaitFor("advise 9\n", 10000, seen);
      ASSERT_NE(std::string::npos, seen) << "target " << dots.size() << "\n" << tool.Output() << Diagnostics();
    }
  }
  tool.Stop();
  for (int waited = 0; tree.Get(S().section, "coordinate", "dotNum") != "9" && waited < 10000; waited += 100)
    usleep(100000);
  ASSERT_EQ("9", tree.Get(S().section, "coordinate", "dotNum")) << Diagnostics(mark);
  for (int i = 0; i < 9; ++i) {
    char want[64];
    snprintf(want, sizeof want, "(%f,%f)", static_cast<double>(dots[i].x), static_cast<double>(dots[i].y));
    EXPECT_EQ(want, tree.Get(S().section, "coordinate", "dot" + std::to_string(i))) << i;
  }
  EXPECT_EQ(0, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  usleep(1500000);
  // The middle target's board point lands on the middle target.
  const size_t after = pointer->Mark();
  const Pixel centre = {static_cast<int>(std::round(0.48 * rawMax)), static_cast<int>(std::round(0.49 * rawMax))};
  Send(Touch(centre.x, centre.y));
  Send(Lift(centre.x, centre.y));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 10000, after), 0) << Diagnostics(after);
  std::vector<PointerEvent> events = pointer->Events();
  ASSERT_EQ(PointerEvent::kMotion, events[after].kind) << Diagnostics(after);
  EXPECT_EQ((Pixel{Target(kWidth, 1, 3), Target(kHeight, 1, 3)}), (Pixel{events[after].x, events[after].y}))
      << Diagnostics(after);
}

// A 4-point calibration as orient-tool runs it, with the targets spread over most of the 16-bit
// positions the frame can report: every target is taken, the calibration is in force after the
// last "fin", and touches between the targets land on the linear map through the stored points.
TEST_P(TouchFrames, FourPointCalibrationOverTheWholeRange) {
  Start();
  fourpoint::Run run;
  run.port = port;
  run.tree = &tree;
  run.pointer = pointer.get();
  run.section = S().section;
  run.styleCode = S().code;
  run.width = kWidth;
  run.height = kHeight;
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
  usleep(200000);  // the connection is the application's once its command has returned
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
  usleep(300000);
  ExpectSentinelFirst(pointer->Mark(), {800, 800});
  EXPECT_TRUE(server->Running());
}

INSTANTIATE_TEST_SUITE_P(Frames, TouchFrames, ::testing::Values(kIrx, kDvt),
                         [](const ::testing::TestParamInfo<TouchFrame>& info) { return info.param.name; });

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
                         [](const ::testing::TestParamInfo<TouchFrame>& info) { return info.param.name; });

}  // namespace
