// The IR touch frame (style 7) as a user meets it: board-server on a private X server takes a
// frame that board-sim plays with the ids of the tests' catalogue (touch-ir.xml); the frame's
// side of the start-up handshake comes from the reply rules of ir-model-NN.sim; a fake
// whiteboard application listens on the local link, and a control-channel client plays a setup
// tool. What counts is what the X server, the client and the frame itself see.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FourPointRun.h"
#include "InstallTree.h"
#include "IrFrameReports.h"
#include "PenReports.h"
#include "PointerLog.h"
#include "Sockets.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWhiteboardPort = 10000;
constexpr double kRawMax = 32767;  // 128 frame units in 1/256 steps, uncalibrated
constexpr const char* kPlug = "plug hid 1314:2007";
const std::string kDataDir = std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data";

struct Raw {
  double x, y;
};
struct Pixel {
  int x, y;
  bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Pixel& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Pixel& p) { return out << "(" << p.x << ", " << p.y << ")"; }

// Integer part, plus one when the dropped fraction exceeds one half (the conversion's rounding).
int RoundPixel(double v) {
  double whole = std::trunc(v);
  return static_cast<int>(whole) + (v - whole > 0.5 ? 1 : 0);
}

int Target(int side, int i, int n) { return static_cast<int>(side * 0.92 / (n - 1) * i + side * 0.04); }

std::string Line(const std::vector<uint8_t>& report) { return penreport::ReportLine(report); }

// The command the server writes to the HID frame, as board-sim prints it.
std::string Written(uint8_t code, uint8_t p1 = 0, uint8_t p2 = 0) {
  uint8_t bytes[16] = {0xEE, 0xCC, code, p1, p2};
  for (int i = 0; i < 15; ++i) bytes[15] ^= bytes[i];
  std::string text = "write 02 10";
  char cell[4];
  for (uint8_t b : bytes) {
    snprintf(cell, sizeof cell, " %02X", b);
    text += cell;
  }
  return text;
}

class TouchIr : public ::testing::Test {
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

  // A 4-point record whose rectangle spans 10 % to 90 % (x) and 15 % to 85 % (y) of the range.
  void WriteRecord() {
    m_Record[0] = {0.10 * kRawMax, 0.15 * kRawMax};
    m_Record[1] = {0.10 * kRawMax, 0.85 * kRawMax};
    m_Record[2] = {0.90 * kRawMax, 0.15 * kRawMax};
    m_Record[3] = {0.90 * kRawMax, 0.85 * kRawMax};
    ASSERT_TRUE(tree.Set("ZynBoardWorkIR", "coordinate", "dotNum", "4"));
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(tree.Set("ZynBoardWorkIR", "coordinate", "dot" + std::to_string(i), Pair(m_Record[i])));
  }
  static std::string Pair(Raw r) {
    char text[64];
    snprintf(text, sizeof text, "(%f,%f)", r.x, r.y);
    return text;
  }
  Pixel Expected(Raw r) const {
    const double x0 = Target(kWidth, 0, 2), x1 = Target(kWidth, 1, 2);
    const double y0 = Target(kHeight, 0, 2), y1 = Target(kHeight, 1, 2);
    return {RoundPixel(x0 + (r.x - m_Record[0].x) * (x1 - x0) / (m_Record[2].x - m_Record[0].x)),
            RoundPixel(y0 + (r.y - m_Record[0].y) * (y1 - y0) / (m_Record[1].y - m_Record[0].y))};
  }

  std::string SimSocket() const { return tree.Home() + "/board.sock"; }

  // board-sim and board-server, no frame plugged in yet.
  void StartServer() {
    sim.reset(new ChildProcess({BOARD_SIM_BIN, SimSocket()}));
    ASSERT_NE(std::string::npos, sim->WaitFor("ready\n", 10000)) << sim->Output();
    auto env = tree.Env();
    env["DISPLAY"] = x.Display();
    env["BOARD_SIM_SOCKET"] = SimSocket();
    env["BOARD_DRIVER_BOARDS"] = kDataDir + "/touch-ir.xml";
    server.reset(new ChildProcess({BOARD_SERVER_BIN}, env));
    ASSERT_NE(std::string::npos, sim->WaitFor("connected\n", 15000)) << server->Output();
  }

  // The frame of this model plugged in: its handshake rules first, then the plug; true when the
  // whiteboard application hears of the frame (the handshake succeeded).
  bool PlugModel(int model) {
    Send("forget");
    const std::vector<std::string> rules = irframe::ModelRules(kDataDir, model);
    EXPECT_EQ(4u, rules.size()) << "ir-model-" << model << ".sim";
    for (const std::string& rule : rules) Send(rule);
    Send(kPlug);
    return Announced();
  }
  bool Announced() {
    const std::string connect = app->Receive(20000);
    EXPECT_EQ("#Zyn@Connect@StyleIRG", connect) << Diagnostics();
    EXPECT_EQ("#Zyn@IsStart", app->Receive(2000)) << Diagnostics();
    return connect == "#Zyn@Connect@StyleIRG";
  }
  void Start(int model = 20) {
    StartServer();
    ASSERT_TRUE(PlugModel(model));
  }

  void Send(const std::string& line) { ASSERT_TRUE(sim->SendLine(line)) << line; }

  // A one-report touch and its lift: the first pointer event from `from` on must be its press
  // at the right place.
  void ExpectTouchFirst(Raw at, size_t from) {
    Send(Line(irframe::At(irframe::kTouch, static_cast<int>(at.x), static_cast<int>(at.y))));
    Send(Line(irframe::Lift()));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 10000, from), 0) << Diagnostics(from);
    std::vector<PointerEvent> events = pointer->Events();
    ASSERT_GT(events.size(), from);
    EXPECT_EQ(PointerEvent::kMotion, events[from].kind) << Diagnostics(from);
    EXPECT_EQ(Expected(at), (Pixel{events[from].x, events[from].y})) << Diagnostics(from);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, from)) << Diagnostics(from);
  }

  std::string Diagnostics(size_t from = 0) {
    std::string text = "pointer events:\n" + pointer->Describe(from);
    text += "link datagrams:";
    for (const std::string& d : app->Seen()) text += " [" + d + "]";
    if (sim) text += "\nboard-sim (tail):\n" + Tail(sim->Output());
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
  Raw m_Record[4] = {};
};

// Each frame model gets its own parameters; the frame (whose rules answer only the right 0xF5)
// is set up, and the whiteboard application hears of it. One server, the frame replugged.
TEST_F(TouchIr, HandshakeOfEachModelEndsWithItsParameters) {
  StartServer();
  const struct {
    int model, p1, p2;
  } cases[] = {{11, 6, 5}, {19, 12, 7}, {20, 140, 136}, {24, 137, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const size_t from = sim->Output().size();
    ASSERT_TRUE(PlugModel(c.model));
    const std::string talk = sim->Output().substr(from);
    // Wake-up, poll, acknowledgement, the parameters; exactly one 0xF5. The last start command
    // of the previous plug may reach our copy of the simulator's output only now, so the
    // order is read from the wake-up on.
    const size_t wake = talk.find(Written(0x40));
    ASSERT_NE(std::string::npos, wake) << talk;
    const size_t poll = talk.find(Written(0xF0), wake), ack = talk.find(Written(0xEB), wake),
                 params = talk.find(Written(0xF5, c.p1, c.p2), wake);
    ASSERT_NE(std::string::npos, params) << talk;
    EXPECT_TRUE(poll < ack && ack < params) << talk;
    EXPECT_EQ(talk.find("write 02 10 EE CC F5"), params) << talk;
    EXPECT_EQ(std::string::npos, talk.find("write 02 10 EE CC F5", params + 1)) << talk;
    Send("unplug");
    EXPECT_EQ("#Zyn@DisConnect@StyleIRG", app->Receive(10000)) << Diagnostics();
  }
}

// Edges 5 units apart: the centre unit plus the weights' fraction; the press lands there, the
// lift releases the button where the touch was.
TEST_F(TouchIr, TouchLandsWhereTheEdgesSayAndTheLiftReleases) {
  WriteRecord();
  Start();
  const size_t mark = pointer->Mark();
  // x: 50..55, weights 70:130 -> (50 + 2) * 256 + int(70 * 255 / 200); y: 60..65, 200:55.
  Send(Line(irframe::Edges(irframe::kTouch, 50, 70, 55, 130, 60, 200, 65, 55)));
  const Pixel want = Expected({52 * 256 + 89, 62 * 256 + 200});
  ASSERT_GE(pointer->WaitButton(PointerEvent::kPress, 1, 5000, mark), 0) << Diagnostics(mark);
  std::vector<PointerEvent> events = pointer->Events();
  EXPECT_EQ(PointerEvent::kMotion, events[mark].kind) << Diagnostics(mark);
  EXPECT_EQ(want, (Pixel{events[mark].x, events[mark].y})) << Diagnostics(mark);
  EXPECT_TRUE(QueryPointer(x.Display()).mask & Button1Mask);
  Send(Line(irframe::Lift()));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  usleep(150000);
  const PointerState after = QueryPointer(x.Display());
  EXPECT_FALSE(after.mask & Button1Mask);
  EXPECT_EQ(want, (Pixel{after.x, after.y})) << "the lift moved the pointer";
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
}

// The first 0xB2 report the server ever sees is taken for a bounce; the next one touches.
TEST_F(TouchIr, FirstBounceReportAfterStartIsIgnored) {
  WriteRecord();
  Start();
  const size_t mark = pointer->Mark();
  const Raw first = {12000, 14000}, second = {15000, 16000};
  Send(Line(irframe::At(irframe::kTouchBounce, 12000, 14000)));
  usleep(400000);
  EXPECT_EQ(0u, pointer->Events().size() - mark) << Diagnostics(mark);
  Send(Line(irframe::At(irframe::kTouchBounce, 15000, 16000)));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kPress, 1, 5000, mark), 0) << Diagnostics(mark);
  std::vector<PointerEvent> events = pointer->Events();
  EXPECT_EQ(Expected(second), (Pixel{events[mark].x, events[mark].y})) << Diagnostics(mark);
  EXPECT_NE(Expected(first), Expected(second));
  Send(Line(irframe::Lift()));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
}

// A setup tool asks for the size of middle touches ("auto2": 3 to 20 units). Thirty sizes
// from one touch, then the next touch report sends their average; sizes outside the window
// do not count.
TEST_F(TouchIr, MeasuringSendsTheAverageTouchSizeToTheTool) {
  Start();
  ChildProcess tool({IPC_PROBE_BIN, std::to_string(port), "DriversSet", "auto2"});
  ASSERT_NE(std::string::npos, tool.WaitFor("start 1\n", 10000)) << tool.Output() << Diagnostics();
  const int inside[] = {3, 8, 13, 20, 17};  // average of the thirty: 12.2
  const int outside[] = {2, 21, 45};
  int sum = 0;
  for (int i = 0; i < 30; ++i) {
    Send(Line(irframe::Sized(inside[i % 5])));
    sum += inside[i % 5];
    if (i % 7 == 3) Send(Line(irframe::Sized(outside[i % 3])));
  }
  ASSERT_EQ(366, sum);
  usleep(300000);
  EXPECT_EQ(std::string::npos, tool.Output().find("data auto2")) << "sent before the next report";
  Send(Line(irframe::Sized(9)));
  EXPECT_NE(std::string::npos, tool.WaitFor("data auto2 12\n", 10000)) << tool.Output() << Diagnostics();
  Send(Line(irframe::Lift()));
  // Measuring ended with it: a second touch of thirty sends nothing.
  for (int i = 0; i < 32; ++i) Send(Line(irframe::Sized(10)));
  Send(Line(irframe::Lift()));
  usleep(500000);
  EXPECT_EQ(1, tool.Count("data auto2")) << tool.Output();
}

// A 9-point calibration over the control channel stores one trimmed average per target, and
// the frame then maps the middle target's board point onto it.
TEST_F(TouchIr, NinePointCalibrationThroughTheControlChannel) {
  Start();
  ChildProcess tool({IPC_PROBE_BIN, std::to_string(port), "Orient", "9"});
  ASSERT_NE(std::string::npos, tool.WaitFor("start 1\n", 10000)) << tool.Output() << Diagnostics();
  const size_t mark = pointer->Mark();
  std::vector<Raw> dots;
  size_t seen = 0;
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      const Raw at = {std::round((0.12 + 0.36 * col) * kRawMax), std::round((0.14 + 0.35 * row) * kRawMax)};
      const Raw off = {at.x + 300, at.y + 300};
      auto touch = [&](Raw r) { Send(Line(irframe::At(irframe::kTouch, static_cast<int>(r.x), static_cast<int>(r.y)))); };
      // Other touch codes are not collected.
      for (int i = 0; i < 12; ++i)
        Send(Line(irframe::At(0xB3, static_cast<int>(off.x), static_cast<int>(off.y))));
      // 12 reports skipped (a finger settles slower than a pen), 10 averaged without their
      // largest and smallest, one completes.
      for (int i = 0; i < 12; ++i) touch(off);
      for (int i = 0; i < 11; ++i) touch(i == 4 ? off : at);
      Send(Line(irframe::Lift()));
      dots.push_back(at);
      seen = tool.WaitFor("advise 9\n", 10000, seen);
      ASSERT_NE(std::string::npos, seen) << "target " << dots.size() << "\n" << tool.Output() << Diagnostics();
    }
  }
  tool.Stop();
  for (int waited = 0; tree.Get("ZynBoardWorkIR", "coordinate", "dotNum") != "9" && waited < 10000; waited += 100)
    usleep(100000);
  ASSERT_EQ("9", tree.Get("ZynBoardWorkIR", "coordinate", "dotNum")) << Diagnostics(mark);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(Pair(dots[i]), tree.Get("ZynBoardWorkIR", "coordinate", "dot" + std::to_string(i))) << i;
  EXPECT_EQ(0, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  usleep(1500000);
  const size_t after = pointer->Mark();
  const Raw centre = {std::round(0.48 * kRawMax), std::round(0.49 * kRawMax)};
  Send(Line(irframe::At(irframe::kTouch, static_cast<int>(centre.x), static_cast<int>(centre.y))));
  Send(Line(irframe::Lift()));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 10000, after), 0) << Diagnostics(after);
  std::vector<PointerEvent> events = pointer->Events();
  ASSERT_EQ(PointerEvent::kMotion, events[after].kind) << Diagnostics(after);
  EXPECT_EQ((Pixel{Target(kWidth, 1, 3), Target(kHeight, 1, 3)}), (Pixel{events[after].x, events[after].y}))
      << Diagnostics(after);
}

// A 4-point calibration as orient-tool runs it on a frame of 640 x 400 units (positions in 1/256
// of a unit, far beyond 128 units): every target is taken, the calibration is in force after the
// last "fin", and touches between the targets land on the linear map through the stored points.
TEST_F(TouchIr, FourPointCalibrationOnALargeFrame) {
  Start();
  fourpoint::Run run;
  run.port = port;
  run.tree = &tree;
  run.pointer = pointer.get();
  run.section = "ZynBoardWorkIR";
  run.styleCode = 7;
  run.width = kWidth;
  run.height = kHeight;
  const fourpoint::Raw targets[4] = {
      {40 * 256 + 100, 30 * 256 + 7}, {40 * 256 + 100, 370 * 256 + 200}, {600 * 256 + 31, 30 * 256 + 7},
      {600 * 256 + 31, 370 * 256 + 200}};
  std::copy(targets, targets + 4, run.targets);
  run.between = {{200 * 256 + 17, 100 * 256}, {450 * 256, 300 * 256 + 128}, {330 * 256 + 90, 210 * 256 + 5}};
  auto report = [](uint8_t code, fourpoint::Raw r) {
    return Line(irframe::At(code, static_cast<int>(r.x), static_cast<int>(r.y)));
  };
  // 12 reports skipped, 10 averaged, one completes: a few more, as a finger stays a little longer.
  run.hold = [&](fourpoint::Raw r) {
    for (int i = 0; i < 30; ++i) Send(report(irframe::kTouch, r));
    Send(Line(irframe::Lift()));
  };
  run.tap = [&](fourpoint::Raw r) {
    Send(report(irframe::kTouch, r));
    Send(Line(irframe::Lift()));
  };
  run.diagnostics = [this] { return Diagnostics(); };
  fourpoint::RunAndCheck(run);
}

// Reports the frame must not act on, each followed by a good touch that must be the first thing
// the X server sees; touches off the screen keep the pointer on it, and the frame goes on.
TEST_F(TouchIr, BadReportsAndTouchesOffTheScreen) {
  WriteRecord();
  Start();
  std::vector<uint8_t> badCheck = irframe::At(irframe::kTouch, 15000, 15000);
  badCheck[15] ^= 0x21;
  std::vector<uint8_t> shortReport(9, irframe::kTouch);
  const struct {
    const char* name;
    std::string line;
  } bad[] = {
      {"bad check byte", Line(badCheck)},
      {"unknown code 77", Line(irframe::Code(0x77))},
      {"code AF, below the touch codes", Line(irframe::Code(0xAF))},
      {"a handshake reply out of place (F8 35)", Line(irframe::Code(0xF8))},
      {"a short report", Line(shortReport)},
  };
  int n = 0;
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    const size_t mark = pointer->Mark();
    Send(b.line);
    ExpectTouchFirst({11000.0 + 1500 * n, 12000.0 + 1000 * n}, mark);
    ++n;
  }
  const struct {
    const char* name;
    Raw at;
  } off[] = {{"left of the frame's calibrated area", {200, 16000}},
             {"beyond the range", {65000, 65000}},
             {"above", {16000, 10}}};
  for (const auto& o : off) {
    SCOPED_TRACE(o.name);
    const size_t mark = pointer->Mark();
    Send(Line(irframe::At(irframe::kTouch, static_cast<int>(o.at.x), static_cast<int>(o.at.y))));
    Send(Line(irframe::Lift()));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    const PointerState now = QueryPointer(x.Display());
    EXPECT_TRUE(now.x >= 0 && now.x < kWidth && now.y >= 0 && now.y < kHeight) << Pixel{now.x, now.y};
    EXPECT_FALSE(now.mask & Button1Mask);
  }
  ExpectTouchFirst({16000, 16000}, pointer->Mark());
  EXPECT_TRUE(server->Running());
}

// A frame that does not answer the handshake, or answers it with garbage, is given up after
// the time limit; unplugged and plugged in again (now answering), it works.
TEST_F(TouchIr, HandshakeWithoutAnswerGivesUpAndAReplugTriesAgain) {
  StartServer();
  std::vector<uint8_t> garbled = irframe::Code(0xF8);
  garbled[3] = 0x35;  // the request to be acknowledged, with a check byte that does not fit
  const struct {
    const char* name;
    std::vector<std::string> rules;
  } cases[] = {
      {"silent", {}},
      {"wrong check bytes", {"when 02 10 EE CC F0 send " + Line(garbled).substr(7)}},
      {"replies that lead nowhere (F8 00)",
       {"when 02 10 EE CC F0 send " + Line(irframe::Code(0xF8)).substr(7)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Send("forget");
    for (const std::string& r : c.rules) Send(r);
    const size_t from = server->Output().size();
    Send(kPlug);
    ASSERT_NE(std::string::npos, server->WaitFor("start-up handshake", 20000, from)) << Diagnostics();
    EXPECT_EQ("", app->Receive(500)) << "announced a frame that is not set up";
    Send("unplug");
    usleep(300000);
    ASSERT_TRUE(PlugModel(11));
    const size_t mark = pointer->Mark();
    Send(Line(irframe::At(irframe::kTouch, 16000, 16000)));
    Send(Line(irframe::Lift()));
    EXPECT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    Send("unplug");
    EXPECT_EQ("#Zyn@DisConnect@StyleIRG", app->Receive(10000)) << Diagnostics();
  }
}

}  // namespace
