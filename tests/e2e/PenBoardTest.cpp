// A pen board as a user meets it: board-server on a private X server takes a simulated ETPD board
// (board-sim, or the in-process SimBoardPeer where the board must fall silent), and a fake
// whiteboard application listens on the local link. What counts is what the X server and the
// whiteboard application see.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "RigTest.h"
#include "ChildProcess.h"
#include "EtpdReport.h"
#include "InstallTree.h"
#include "StrokeModel.h"
#include "PointerLog.h"
#include "SimBoardPeer.h"
#include "Sockets.h"
#include "UinputRecord.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

using rig::kHeight;
using rig::kWidth;
constexpr int kWhiteboardPort = 10000;
constexpr int kLinkPort = 9999;
const char* const kStyle = "ZynBoardWorkETPD";
const std::string kConnect = "#Zyn@Connect@StyleETPD";
const std::string kIsStart = "#Zyn@IsStart";
const std::string kDisConnect = "#Zyn@DisConnect@StyleETPD";

struct Raw {
  int x, y;
};
using rig::Pixel;
using rig::RoundPixel;
using rig::Target;

// A 4-point calibration record that is not the shipped one: the board's corners 2000/14000 (x)
// and 3000/13000 (y) lie under the outer targets, in target order (column-major).
const Raw kRecord[4] = {{2000, 3000}, {2000, 13000}, {14000, 3000}, {14000, 13000}};

// Where a raw point lands under kRecord: inside its rectangle the mapping is linear on each axis.
Pixel Expected(Raw r) {
  const double x0 = Target(kWidth, 0, 2), x1 = Target(kWidth, 1, 2);
  const double y0 = Target(kHeight, 0, 2), y1 = Target(kHeight, 1, 2);
  return {RoundPixel(x0 + (r.x - kRecord[0].x) * (x1 - x0) / (kRecord[2].x - kRecord[0].x)),
          RoundPixel(y0 + (r.y - kRecord[0].y) * (y1 - y0) / (kRecord[1].y - kRecord[0].y))};
}

std::string Pair(Raw r) {
  char text[64];
  snprintf(text, sizeof text, "(%f,%f)", static_cast<double>(r.x), static_cast<double>(r.y));
  return text;
}

std::vector<uint8_t> Touch(Raw r, uint8_t pen = etpd::kPen1) { return etpd::Report(pen, etpd::kTouch, r.x, r.y); }
std::vector<uint8_t> Lift(Raw r, uint8_t pen = etpd::kPen1) { return etpd::Report(pen, etpd::kUp, r.x, r.y); }

// A stroke off the calibration points, with fractions well away from one half.
const std::vector<Raw> kStroke = {{4100, 5100}, {5300, 6200}, {7700, 8300}, {9900, 11100}, {12700, 12300}};

class PenBoard : public RigTest {
 protected:
  explicit PenBoard(bool overUinput = false) : RigTest(RigOptions{true, overUinput}), uinput(overUinput) {}

  UinputRecord Record() { return ReadUinputRecord(pointer->Output()); }

  void WriteRecord(const Raw (&points)[4]) {
    ASSERT_TRUE(tree.Set(kStyle, "coordinate", "dotNum", "4"));
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(tree.Set(kStyle, "coordinate", "dot" + std::to_string(i), Pair(points[i])));
  }

  // board-sim plays the board.
  void StartWithBoardSim() {
    if (!extraBoards.empty()) rig.SetServerEnv("BOARD_DRIVER_BOARDS", extraBoards);
    StartServer();
  }

  // Plugs a board in and waits until the whiteboard application has heard of it.
  void Plug(const std::string& kind, const std::string& ids = "E5 A5") {
    ASSERT_TRUE(sim->SendLine("plug " + kind + " " + ids));
    ExpectArrival();
  }

  void ExpectArrival(int timeoutMs = 15000) {
    std::string first = app->Receive(timeoutMs);
    EXPECT_EQ(kConnect, first) << Diagnostics();
    EXPECT_EQ(kIsStart, app->Receive(2000)) << Diagnostics();
  }

  void Send(const std::vector<uint8_t>& report) { ASSERT_TRUE(sim->SendLine(etpd::SimLine(report))); }

  // A pen-1 stroke through `points`, then the lift.
  void Stroke(const std::vector<Raw>& points) {
    for (const Raw& p : points) Send(Touch(p));
    Send(Lift(points.back()));
  }

  // Draws a short stroke and checks it: the first event from `from` on is its motion, and it
  // ends with button 1 up. Proves that nothing sent before it touched the pointer. Each call
  // uses a new place, since a motion to where the pointer already is may go unreported.
  void ExpectStrokeFirst(size_t from) {
    const Raw at = {6100 + 450 * (m_nSentinels % 10), 7100 + 350 * (m_nSentinels % 7)};
    ++m_nSentinels;
    Pixel p = Expected(at);
    Stroke({at});
    int i = pointer->WaitButton(PointerEvent::kRelease, 1, 10000, from);
    ASSERT_GE(i, 0) << Diagnostics(from);
    std::vector<PointerEvent> events = pointer->Events();
    ASSERT_GT(events.size(), from);
    EXPECT_EQ(PointerEvent::kMotion, events[from].kind) << Diagnostics(from);
    EXPECT_EQ(p, (Pixel{events[from].x, events[from].y})) << Diagnostics(from);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, from)) << Diagnostics(from);
  }

  PointerState Pointer() { return rig.PointerNow(); }

  // Takes in what the whiteboard application has been sent, until the link is quiet.
  void DrainLink(int quietMs = 300) {
    while (!app->Receive(quietMs).empty()) {
    }
  }
  int Datagrams(const std::string& text) {
    int n = 0;
    for (const std::string& d : app->Seen()) n += d == text;
    return n;
  }

  int m_nSentinels = 0;
  const bool uinput;  // the pointer output is uinput (its twin) instead of XTest
  std::string extraBoards;  // a board catalogue file for BOARD_DRIVER_BOARDS, if any
};

// How the board is connected, and which pointer output the daemon uses.
struct Road {
  const char* kind;  // board-sim's plug argument
  bool uinput;
};
void PrintTo(const Road& r, std::ostream* out) { *out << r.kind << (r.uinput ? " over uinput" : ""); }

class PenBoardOverLink : public PenBoard, public ::testing::WithParamInterface<Road> {
 protected:
  PenBoardOverLink() : PenBoard(GetParam().uinput) {}
};

// Reports a board must not act on: each is followed by a good stroke, which must be the first
// thing the X server sees, so the bad one neither moved nor clicked, nor spoiled what came next.
TEST_P(PenBoardOverLink, BadReportsHaveNoPointerEffect) {
  WriteRecord(kRecord);
  StartWithBoardSim();
  Plug(GetParam().kind);
  std::vector<uint8_t> touch = Touch({3100, 4100});
  std::vector<uint8_t> badCheck = touch;
  badCheck[7] ^= 0x01;
  std::vector<uint8_t> badHeader = touch;
  badHeader[0] = 0xEF;
  badHeader = etpd::WithCheck(badHeader);
  std::vector<uint8_t> secondHeader = touch;
  secondHeader[0] = 0x00;
  secondHeader = etpd::WithCheck(secondHeader);
  std::vector<uint8_t> unknownStatus = touch;
  unknownStatus[2] = 0x90;
  unknownStatus = etpd::WithCheck(unknownStatus);
  std::vector<uint8_t> cut(touch.begin(), touch.begin() + 5);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int silentMs;  // the board's silence after it (longer than a read's time-out), before the good stroke
  } cases[] = {
      {"bad check byte", badCheck, 0},
      {"header EF", badHeader, 0},
      {"header 00", secondHeader, 0},
      {"unknown status 90", unknownStatus, 0},
      {"cut short, then silence", cut, 800},
      {"cut short, next report at once", cut, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t mark = pointer->Mark();
    Send(c.bytes);
    // The silence is what this case sends: a board that stops in mid-report.
    if (c.silentMs) usleep(c.silentMs * 1000);
    ExpectStrokeFirst(mark);
  }
}

INSTANTIATE_TEST_SUITE_P(HidAndSerial, PenBoardOverLink,
                         ::testing::Values(Road{"hid", false}, Road{"serial", false}, Road{"hid", true}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.kind) + (info.param.uinput ? "_uinput" : "");
                         });

// The board repeats the front-button report while it is held: one click per press.
TEST_F(PenBoard, HeldFrontButtonClicksOncePerPress) {
  WriteRecord(kRecord);
  StartWithBoardSim();
  Plug("hid");
  const Raw at = {8100, 8100};
  size_t mark = pointer->Mark();
  for (int press = 0; press < 2; ++press) {
    for (int i = 0; i < 10; ++i) Send(etpd::Report(etpd::kPen1, etpd::kFront, at.x, at.y));
    Send(Lift(at));
    const auto pressed = std::chrono::steady_clock::now();
    // The click and the front code of this press, before the next one comes.
    ASSERT_TRUE(pointer->WaitCount(PointerEvent::kRelease, 1, press + 1, 5000, mark)) << Diagnostics(mark);
    ASSERT_TRUE(WaitUntil([&] { return app->Receive(50), Datagrams("elfc") == press + 1; }, 5000)) << Diagnostics(mark);
    // The presses are apart by more than the double-press time (500 ms): that gap is part of
    // what the user does here, not a wait for the daemon.
    std::this_thread::sleep_until(pressed + std::chrono::milliseconds(700));
  }
  // A second pen's front button does nothing.
  Send(etpd::Report(etpd::kPen2, etpd::kFront, at.x, at.y));
  ExpectStrokeFirst(pointer->Mark());
  // The two clicks, then the sentinel stroke's press.
  EXPECT_EQ(3, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  EXPECT_EQ(3, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
  // The default front code goes to the whiteboard application at each press.
  DrainLink();
  EXPECT_EQ(2, Datagrams("elfc")) << Diagnostics(mark);
}

// While the whiteboard application runs, the front button asks it first ("bard"); without an
// answer the click still happens.
TEST_F(PenBoard, FrontButtonAsksARunningWhiteboardFirst) {
  WriteRecord(kRecord);
  StartWithBoardSim();
  Plug("hid");
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@Start"));
  EXPECT_EQ(kConnect, app->Receive(5000)) << Diagnostics();
  size_t mark = pointer->Mark();
  Send(etpd::Report(etpd::kPen1, etpd::kFront, 8100, 8100));
  EXPECT_TRUE(app->WaitFor("bard", 5000)) << Diagnostics(mark);
  EXPECT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
}

struct FrameKeyCase {
  const char* ids;
  bool hasKeys;
};
void PrintTo(const FrameKeyCase& c, std::ostream* out) { *out << c.ids; }

class PenBoardFrameKey : public PenBoard, public ::testing::WithParamInterface<FrameKeyCase> {};

// Key code FA is the frame key "anew": after its pending time it reaches the whiteboard
// application, but only from a board that has frame keys.
TEST_P(PenBoardFrameKey, AnewKeyOnlyFromABoardWithKeys) {
  WriteRecord(kRecord);
  StartWithBoardSim();
  Plug("hid", GetParam().ids);
  size_t mark = pointer->Mark();
  auto sent = std::chrono::steady_clock::now();
  Send(etpd::WithCheck({etpd::kPen1, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00}));
  std::string got = app->Receive(2000);
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - sent).count();
  if (GetParam().hasKeys) {
    EXPECT_EQ("anew", got) << Diagnostics(mark);
    // Held back for the double-press time first (a lower bound: nothing can make it early).
    EXPECT_GE(waited, 450);
  } else {
    EXPECT_EQ("", got) << Diagnostics(mark);
  }
  ExpectStrokeFirst(mark);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutKeys, PenBoardFrameKey,
                         ::testing::Values(FrameKeyCase{"E5 A5", true}, FrameKeyCase{"E5 AF", false}));

// A loopback port that listens but never accepts: its accept queue is full, so a new
// connection's handshake is never answered. Holds the sockets that fill it.
class UnansweredPort {
 public:
  UnansweredPort() {
    m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_Fd, 0);
    socklen_t len = sizeof addr;
    getsockname(m_Fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_Port = ntohs(addr.sin_port);
    for (int i = 0; i < 16 && !m_bFull; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      m_Fill.push_back(fd);
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      pollfd p{fd, POLLOUT, 0};
      m_bFull = poll(&p, 1, 200) == 0;
    }
  }
  ~UnansweredPort() {
    for (int fd : m_Fill) close(fd);
    close(m_Fd);
  }
  int Port() const { return m_Port; }
  bool Full() const { return m_bFull; }

 private:
  int m_Fd = -1;
  int m_Port = 0;
  bool m_bFull = false;
  std::vector<int> m_Fill;
};

// A burst of "StartDual" datagrams aimed at a port that never accepts: the pen keeps moving the
// pointer at once (the connects neither hold the main loop nor the report lock).
TEST_F(PenBoard, StartDualBurstAtAnUnansweredPortLeavesThePenMoving) {
  WriteRecord(kRecord);
  StartWithBoardSim();
  Plug("hid");
  UnansweredPort port;
  ASSERT_TRUE(port.Full());
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDual@" + std::to_string(port.Port())));
  size_t mark = pointer->Mark();
  // Each point of a stroke reaches the pointer at once (a connect used to wait up to 1 s), where
  // the stroke filter draws it.
  StrokeModel model(rig::Smoothing::kNone);
  for (const Raw& r : kStroke) {
    const auto start = std::chrono::steady_clock::now();
    Send(Touch(r));
    const Pixel want = model.Next(Expected(r));
    ASSERT_GE(pointer->WaitMotionTo(want.x, want.y, 15000, mark), 0) << Diagnostics(mark);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 0.6) << want << "\n" << Diagnostics(mark);
  }
  Send(Lift(kStroke.back()));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
}

// An ET board (style 0) reports 12-bit positions, six bits per byte, with its own status codes.
std::vector<uint8_t> EtReport(uint8_t status, int x, int y) {
  std::vector<uint8_t> r = {0xEE, 0, status, static_cast<uint8_t>((x >> 6) & 0x3F),
                            static_cast<uint8_t>(x & 0x3F), static_cast<uint8_t>((y >> 6) & 0x3F),
                            static_cast<uint8_t>(y & 0x3F), 0};
  for (int i = 0; i < 7; ++i) r[7] ^= r[i];
  return r;
}

// An ET board shares the ETPD boards' configuration section and so its calibration record: the
// shipped one, or one an ETPD board stored in a calibration run. Neither is in the ET board's
// 12-bit range, so it maps its own range onto the whole screen (rather than a quarter of it).
class EtBoardWithTheSectionsRecord : public PenBoard, public ::testing::WithParamInterface<bool> {};

TEST_P(EtBoardWithTheSectionsRecord, ReachesTheWholeScreen) {
  const bool etpdRun = GetParam();
  extraBoards = tree.Home() + "/et-board.xml";
  {
    FILE* f = fopen(extraBoards.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("<boards><board vendor=\"4242\" product=\"00E0\" kind=\"hid\" style=\"0\" "
          "name=\"ET board\"/></boards>\n",
          f);
    fclose(f);
  }
  StartWithBoardSim();
  if (etpdRun) {
    // An ETPD board's 4-point run over the control channel stores a 14-bit record.
    Plug("hid");
    ChildProcess tool({IPC_PROBE_BIN, std::to_string(port), "Orient", "4"});
    ASSERT_NE(std::string::npos, tool.WaitFor("start 1\n", 10000)) << tool.Output() << Diagnostics();
    size_t seen = 0, last = 0;
    for (const Raw& target : kRecord) {
      last = pointer->Mark();
      for (int i = 0; i < 19; ++i) Send(Touch(target));
      Send(Lift(target));
      seen = tool.WaitFor("advise 4\n", 10000, seen);
      ASSERT_NE(std::string::npos, seen) << tool.Output() << Diagnostics();
    }
    // The end of the run: the pointer is put where the pen was.
    ASSERT_GE(pointer->WaitFor([](const PointerEvent& e) { return e.kind == PointerEvent::kMotion; }, 10000, last), 0)
        << Diagnostics(last);
    tool.Stop();
    ASSERT_TRUE(WaitUntil([&] { return tree.Get(kStyle, "coordinate", "dot3") == Pair(kRecord[3]); }, 5000))
        << Diagnostics();
    ASSERT_TRUE(sim->SendLine("unplug"));
    ASSERT_TRUE(app->WaitFor(kDisConnect, 10000)) << Diagnostics();
  }
  ASSERT_TRUE(sim->SendLine("plug hid 4242:00E0"));
  ASSERT_TRUE(app->WaitFor("#Zyn@Connect@StyleET", 15000)) << Diagnostics();
  ASSERT_TRUE(app->WaitFor("#Zyn@IsStart", 5000)) << Diagnostics();
  // Taps: the press lands where the board's own range puts the point on the screen.
  const Raw taps[] = {{4095, 4095}, {1000, 3000}, {3500, 500}, {0, 0}};
  for (const Raw& t : taps) {
    size_t mark = pointer->Mark();
    const Pixel want = {RoundPixel(t.x * (kWidth - 1) / 4095.0),
                        RoundPixel(t.y * (kHeight - 1) / 4095.0)};
    ASSERT_TRUE(sim->SendLine(etpd::SimLine(EtReport(0x51, t.x, t.y))));
    EXPECT_GE(pointer->WaitMotionTo(want.x, want.y, 5000, mark), 0)
        << "raw " << t.x << "," << t.y << " expected at " << want << "\n" << Diagnostics(mark);
    ASSERT_TRUE(sim->SendLine(etpd::SimLine(EtReport(0x61, t.x, t.y))));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  }
  // The shipped record names no style and lies outside the ET range; the ETPD run's record names
  // the ETPD style: either way the log says why it is not used.
  EXPECT_NE(std::string::npos, server->Output().find(GetParam() ? "this board is style 0: not used"
                                                                : "lies outside this board's range"))
      << Diagnostics();
}

INSTANTIATE_TEST_SUITE_P(ShippedAndEtpdRun, EtBoardWithTheSectionsRecord, ::testing::Bool());

// A board that floods reports faster than 1 kHz for ten seconds: the daemon keeps answering, the
// last position and the lift are not lost, and a later stroke works.
TEST_F(PenBoard, FloodingBoardLeavesTheDaemonResponsive) {
  WriteRecord(kRecord);
  StartWithBoardSim();
  Plug("hid");
  size_t mark = pointer->Mark();
  const int kBatch = 16, kBatchMs = 10;  // 1.6 kHz
  auto start = std::chrono::steady_clock::now();
  int sent = 0;
  bool answered = false, penset = false;
  std::unique_ptr<ChildProcess> tool;
  Raw last = {0, 0};
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::string lines;
    for (int i = 0; i < kBatch; ++i, ++sent) {
      last = {3000 + (sent * 37) % 10000, 4000 + (sent * 53) % 8000};
      lines += etpd::SimLine(Touch(last)) + (i + 1 < kBatch ? "\n" : "");
    }
    ASSERT_TRUE(sim->SendLine(lines));
    // Half-way: the local link and the control channel must answer.
    if (!tool && std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
      ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@Start"));
      tool.reset(new ChildProcess({IPC_PROBE_BIN, std::to_string(port), "PENSET", "PENSET"}));
    }
    usleep(kBatchMs * 1000);
  }
  Send(Lift(last));
  if (tool) {
    answered = app->WaitFor(kConnect, 10000);
    penset = tool->WaitFor("start 1\n", 10000) != std::string::npos;
    tool->Stop();
  }
  EXPECT_TRUE(answered) << "the local link did not answer during the flood";
  EXPECT_TRUE(penset) << "the control channel did not answer during the flood";
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 20000, mark), 0) << Diagnostics(mark);
  ASSERT_TRUE(rig.Button1ComesUp(2000));
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark));
  PointerState after = Pointer();
  EXPECT_EQ(Expected(last), (Pixel{after.x, after.y})) << "the last position was lost";
  std::printf("[ flood    ] %d reports in 10 s, %d motions seen\n", sent,
              pointer->Count(PointerEvent::kMotion, 0, mark));
  ExpectStrokeFirst(pointer->Mark());
  EXPECT_TRUE(server->Running());
}

// A board that falls silent (no reports, no answer to the start command) is declared lost once,
// and present again at its next report.
TEST_F(PenBoard, SilentBoardIsLostOnceAndFoundAgain) {
  WriteRecord(kRecord);
  SimBoardPeer board(rig.SimSocket());
  ASSERT_TRUE(board.Ok());
  ASSERT_TRUE(rig.StartServerOnly()) << Diagnostics();
  server = &rig.Server();
  ASSERT_TRUE(board.WaitConnected(15000)) << server->Output();
  ASSERT_TRUE(board.Plug("hid"));
  ExpectArrival();
  // From now on the board neither reports nor answers.
  board.SetAnswering(false);
  const int starts = board.StartCommands();
  // Nine failed reads of 500 ms, with the start command sent again from the fourth on.
  EXPECT_EQ(kDisConnect, app->Receive(10000)) << Diagnostics();
  EXPECT_GE(board.StartCommands() - starts, 3);
  EXPECT_EQ("", app->Receive(3000)) << "lost twice: " << Diagnostics();
  size_t mark = pointer->Mark();
  ASSERT_GT(board.Report(Touch({8100, 8100})), 0);
  ASSERT_GT(board.Report(Lift({8100, 8100})), 0);
  ExpectArrival(5000);
  EXPECT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  EXPECT_EQ("", app->Receive(1000)) << Diagnostics();
}

// The configuration file is unreadable when the board arrives: the daemon survives and the board
// works with the defaults (the board's raw range over the whole screen).
TEST_F(PenBoard, UnreadableConfigurationAtArrivalFallsBackToDefaults) {
  StartWithBoardSim();
  ASSERT_NE(std::string::npos, server->WaitFor("port ", 10000));
  {
    FILE* f = fopen(tree.ConfigPath().c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("<BoardDriver><Global>garbage", f);
    fclose(f);
  }
  // Every read of the file retries for a while before giving up.
  ASSERT_TRUE(sim->SendLine("plug hid E5 A5"));
  ExpectArrival(120000);
  size_t mark = pointer->Mark();
  const std::vector<Raw> path = {{4097, 4097}, {8193, 12289}};
  // The default settings: the stroke filter draws the stroke.
  StrokeModel model(rig::Smoothing::kNone);
  for (const Raw& p : path) {
    Send(Touch(p));
    const Pixel want = model.Next({RoundPixel((p.x - 1) * (kWidth - 1) / 16383.0),
                                   RoundPixel((p.y - 1) * (kHeight - 1) / 16383.0)});
    EXPECT_GE(pointer->WaitMotionTo(want.x, want.y, 60000, mark), 0)
        << want.x << "," << want.y << "\n" << Diagnostics(mark);
  }
  Send(Lift(path.back()));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 60000, mark), 0) << Diagnostics(mark);
  EXPECT_TRUE(server->Running());
}

}  // namespace
