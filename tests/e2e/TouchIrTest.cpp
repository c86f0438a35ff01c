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

#include "RigTest.h"
#include "FourPointRun.h"
#include "IrFrameReports.h"
#include "PenReports.h"

namespace {

using rig::kHeight;
using rig::kWidth;
using rig::Pixel;
using rig::Raw;

constexpr const char* kPlug = "plug hid 1314:2007";
const std::string kDataDir = std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data";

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

class TouchIr : public RigTest {
 protected:
  void WriteRecord() { kIr.WriteRecord(tree); }
  Pixel Expected(Raw r) const { return kIr.PixelOf(r); }

  // board-sim and board-server, no frame plugged in yet.
  void StartServer() {
    rig.SetServerEnv("BOARD_DRIVER_BOARDS", kDataDir + "/" + kIr.catalogue);
    RigTest::StartServer();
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

  const rig::BoardFamily& kIr = rig::Family("IR");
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
  EXPECT_TRUE(QueryPointer(rig.Display()).mask & Button1Mask);
  Send(Line(irframe::Lift()));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  const PointerState after = QueryPointer(rig.Display());
  EXPECT_FALSE(after.mask & Button1Mask);
  EXPECT_EQ(want, (Pixel{after.x, after.y})) << "the lift moved the pointer";
  // A touch after it orders whatever the first one caused before its own events.
  const size_t sentinel = pointer->Mark();
  ExpectTouchFirst({16000, 16000}, sentinel);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark) - pointer->Count(PointerEvent::kPress, 1, sentinel))
      << Diagnostics(mark);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark) - pointer->Count(PointerEvent::kRelease, 1, sentinel))
      << Diagnostics(mark);
}

// The first 0xB2 report the server ever sees is taken for a bounce; the next one touches.
TEST_F(TouchIr, FirstBounceReportAfterStartIsIgnored) {
  WriteRecord();
  Start();
  const size_t mark = pointer->Mark();
  const Raw first = {12000, 14000}, second = {15000, 16000};
  // Had the first one touched, the first event would be at its place.
  Send(Line(irframe::At(irframe::kTouchBounce, 12000, 14000)));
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
  WriteRecord();
  Start();
  ChildProcess tool({IPC_PROBE_BIN, std::to_string(port), "DriversSet", "auto2"});
  const size_t first = pointer->Mark();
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
  // That nothing is sent before the next report shows only as nothing arriving for a while.
  usleep(300000);
  EXPECT_EQ(std::string::npos, tool.Output().find("data auto2")) << "sent before the next report";
  Send(Line(irframe::Sized(9)));
  EXPECT_NE(std::string::npos, tool.WaitFor("data auto2 12\n", 10000)) << tool.Output() << Diagnostics();
  Send(Line(irframe::Lift()));
  ASSERT_TRUE(pointer->WaitCount(PointerEvent::kRelease, 1, 1, 5000, first)) << Diagnostics(first);
  // Measuring ended with it: a second touch of thirty sends nothing.
  const size_t second = pointer->Mark();
  for (int i = 0; i < 32; ++i) Send(Line(irframe::Sized(10)));
  Send(Line(irframe::Lift()));
  ASSERT_TRUE(pointer->WaitCount(PointerEvent::kRelease, 1, 1, 5000, second)) << Diagnostics(second);
  // A touch elsewhere after them: by its press the daemon has handled all thirty-two.
  ExpectTouchFirst({5000, 5000}, pointer->Mark());
  EXPECT_EQ(1, tool.Count("data auto2")) << tool.Output();
}

// A 4-point calibration as orient-tool runs it on a frame of 640 x 400 units (positions in 1/256
// of a unit, far beyond 128 units): every target is taken, the calibration is in force after the
// last "fin", and touches between the targets land on the linear map through the stored points.
TEST_F(TouchIr, FourPointCalibrationOnALargeFrame) {
  Start();
  fourpoint::Run run = fourpoint::On(kIr, port, tree, *pointer);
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
    const PointerState now = QueryPointer(rig.Display());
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
