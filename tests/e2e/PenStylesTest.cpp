// The PS, PSD and UI pen boards as a user meets them: board-server on a private X server takes a
// board that board-sim plays with the ids of the tests' catalogue, and a fake whiteboard
// application listens on the local link. What counts is what the X server, the whiteboard
// application and the board itself see.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FourPointRun.h"
#include "InstallTree.h"
#include "PenReports.h"
#include "PointerLog.h"
#include "Sockets.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

using penreport::kContact;
using penreport::kLift;
using penreport::kPsdPen1;
using penreport::kPsdPen2;
using penreport::kTimedContact;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWhiteboardPort = 10000;
constexpr int kLinkPort = 9999;

struct Raw {
  double x, y;
};
struct Pixel {
  int x, y;
  bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const Pixel& p) { return out << "(" << p.x << ", " << p.y << ")"; }

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Integer part, plus one when the dropped fraction exceeds one half (the conversion's rounding).
int RoundPixel(double v) {
  double whole = std::trunc(v);
  return static_cast<int>(whole) + (v - whole > 0.5 ? 1 : 0);
}

// Target position of grid column/row i of n along a screen side, in whole pixels.
int Target(int side, int i, int n) { return static_cast<int>(side * 0.92 / (n - 1) * i + side * 0.04); }

// What the driver does to the converted positions of one stroke before they reach the X server.
enum class Smoothing {
  kNone,      // RC1 1, RC2 0 of the shipped configuration: every position as it is
  kWeighted,  // UI: the new position weighted by UiWeight(b) against the last one
  kSmoothed,  // PSD: the two process-wide smoothers
};

// Plays the driver's smoothing for a stroke, report by report.
class StrokeModel {
 public:
  explicit StrokeModel(Smoothing kind) : m_Kind(kind) {}
  Pixel Next(Pixel in, int b = 0) {
    if (m_nCount++ == 0) return m_Last = in;  // the press lands where the pen is
    switch (m_Kind) {
      case Smoothing::kNone:
        return m_Last = in;
      case Smoothing::kWeighted: {
        const float w = penreport::UiWeight(b), rest = 1.0f - w;
        m_Last = {static_cast<int>(static_cast<float>(in.x) * w + static_cast<float>(m_Last.x) * rest),
                  static_cast<int>(static_cast<float>(in.y) * w + static_cast<float>(m_Last.y) * rest)};
        return m_Last;
      }
      case Smoothing::kSmoothed:
        if (m_nCount == 2) return m_A = in;
        m_A = {static_cast<int>(0.2 * in.x + 0.8 * m_A.x), static_cast<int>(0.2 * in.y + 0.8 * m_A.y)};
        if (m_nCount == 3) return m_B = m_A;
        m_B = {static_cast<int>(0.5 * m_A.x + 0.5 * m_B.x), static_cast<int>(0.5 * m_A.y + 0.5 * m_B.y)};
        return m_B;
    }
    return in;
  }

 private:
  Smoothing m_Kind;
  int m_nCount = 0;
  Pixel m_Last{0, 0}, m_A{0, 0}, m_B{0, 0};
};

// One board style as these tests play it.
struct PenStyle {
  const char* name;
  const char* plug;     // board-sim's plug arguments: kind and the catalogue's ids
  const char* section;  // configuration section
  const char* link;     // the style's name on the local link
  double rawMax;        // raw range 0..rawMax on both axes
  Smoothing smoothing;
  // The board-sim line of a contact and of a lift at a raw position.
  std::function<std::string(Raw)> contact;
  std::function<std::string(Raw)> lift;
  // Where the driver decodes a raw position sent through `contact` (UI reports carry integers
  // that the rotation turns back into reals).
  std::function<Raw(Raw)> decoded;
  // b of the report for a raw position (UI smoothing), 0 for the other styles.
  std::function<int(Raw)> bOf;
  // Reports the style must ignore; each is followed by a good stroke in the bad-input test.
  std::vector<std::pair<const char*, std::string>> bad;
};
void PrintTo(const PenStyle& s, std::ostream* out) { *out << s.name; }

int Int(double v) { return static_cast<int>(v); }

std::string UiLine(uint8_t code, Raw r, int strength = 100) {
  int a = 0, b = 0;
  penreport::UiValues(r.x, r.y, a, b);
  return penreport::RawLine(penreport::Ui(code, a, b, strength));
}

Raw UiDecoded(Raw r) {
  int a = 0, b = 0;
  penreport::UiValues(r.x, r.y, a, b);
  Raw out{0, 0};
  penreport::UiRotate(a, b, out.x, out.y);
  return out;
}

std::vector<uint8_t> Tweak(std::vector<uint8_t> bytes, size_t at, uint8_t value, bool fixCheck) {
  const uint8_t old = bytes[at];
  bytes[at] = value;
  if (fixCheck) bytes[7] ^= old ^ value;
  return bytes;
}

const PenStyle kPs = {
    "PS", "serial 10C4:2002", "ZynBoardWorkPS", "StylePS", 4095, Smoothing::kNone,
    [](Raw r) { return penreport::ReportLine(penreport::Ps(0xEE, kContact, Int(r.x), Int(r.y))); },
    [](Raw r) { return penreport::ReportLine(penreport::Ps(0xEE, kLift, Int(r.x), Int(r.y))); },
    [](Raw r) { return Raw{std::trunc(r.x), std::trunc(r.y)}; },
    [](Raw) { return 0; },
    {{"bad check byte", penreport::ReportLine(Tweak(penreport::Ps(0xEE, kContact, 1500, 1500), 7, 0, false))},
     {"header 00", penreport::ReportLine(Tweak(penreport::Ps(0xEE, kContact, 1500, 1500), 0, 0x00, true))},
     {"unknown status 77", penreport::ReportLine(Tweak(penreport::Ps(0xEE, kContact, 1500, 1500), 2, 0x77, true))},
     {"status 62 (a PSD code)", penreport::ReportLine(penreport::Ps(0xEE, kTimedContact, 1500, 1500))}},
};

const PenStyle kPsd = {
    "PSD", "hid 1314:2004", "ZynBoardWorkPSD", "StylePSD", 4095, Smoothing::kSmoothed,
    [](Raw r) { return penreport::ReportLine(penreport::Ps(kPsdPen1, kContact, Int(r.x), Int(r.y))); },
    [](Raw r) { return penreport::ReportLine(penreport::Ps(kPsdPen1, kLift, Int(r.x), Int(r.y))); },
    [](Raw r) { return Raw{std::trunc(r.x), std::trunc(r.y)}; },
    [](Raw) { return 0; },
    {{"bad check byte", penreport::ReportLine(Tweak(penreport::Ps(kPsdPen1, kContact, 1500, 1500), 7, 0x55, false))},
     {"header 55", penreport::ReportLine(Tweak(penreport::Ps(kPsdPen1, kContact, 1500, 1500), 0, 0x55, true))},
     {"unknown status 81", penreport::ReportLine(Tweak(penreport::Ps(kPsdPen1, kContact, 1500, 1500), 2, 0x81, true))}},
};

const PenStyle kUi = {
    "UI", "hid 1314:200D", "ZynBoardWorkUI", "StyleUI", 13435, Smoothing::kWeighted,
    [](Raw r) { return UiLine(penreport::kUiTouch, r); },
    [](Raw r) { return UiLine(penreport::kUiLift, r); },
    UiDecoded,
    [](Raw r) {
      int a = 0, b = 0;
      penreport::UiValues(r.x, r.y, a, b);
      return b;
    },
    {{"report identifier 2", penreport::RawLine(Tweak(penreport::Ui(penreport::kUiTouch, 5000, 0), 0, 2, false))},
     {"marked invalid (A0)", penreport::RawLine(Tweak(penreport::Ui(penreport::kUiTouch, 5000, 0), 5, 0xA0, false))},
     {"unknown code 77", penreport::RawLine(penreport::Ui(0x77, 5000, 0))}},
};

class PenStyles : public ::testing::Test {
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

  // A 4-point record whose rectangle spans 10 % to 90 % (x) and 15 % to 85 % (y) of the range,
  // in target order (column-major).
  void WriteRecord(const PenStyle& s) {
    m_Record[0] = {0.10 * s.rawMax, 0.15 * s.rawMax};
    m_Record[1] = {0.10 * s.rawMax, 0.85 * s.rawMax};
    m_Record[2] = {0.90 * s.rawMax, 0.15 * s.rawMax};
    m_Record[3] = {0.90 * s.rawMax, 0.85 * s.rawMax};
    ASSERT_TRUE(tree.Set(s.section, "coordinate", "dotNum", "4"));
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(tree.Set(s.section, "coordinate", "dot" + std::to_string(i), Pair(m_Record[i])));
  }

  static std::string Pair(Raw r) {
    char text[64];
    snprintf(text, sizeof text, "(%f,%f)", r.x, r.y);
    return text;
  }

  // Where a decoded raw point lands under the record: linear on each axis inside its rectangle.
  Pixel Expected(Raw r) const {
    const double x0 = Target(kWidth, 0, 2), x1 = Target(kWidth, 1, 2);
    const double y0 = Target(kHeight, 0, 2), y1 = Target(kHeight, 1, 2);  // whole pixels
    return {RoundPixel(x0 + (r.x - m_Record[0].x) * (x1 - x0) / (m_Record[2].x - m_Record[0].x)),
            RoundPixel(y0 + (r.y - m_Record[0].y) * (y1 - y0) / (m_Record[1].y - m_Record[0].y))};
  }

  // A stroke inside the record's rectangle, as fractions of the raw range: consecutive points
  // are far enough apart to move the pointer and close enough in the UI board's b to be believed.
  static std::vector<Raw> Stroke(const PenStyle& s) {
    const Raw f[] = {{0.22, 0.25}, {0.26, 0.28}, {0.31, 0.32}, {0.37, 0.41}, {0.45, 0.46}};
    std::vector<Raw> out;
    for (const Raw& p : f) out.push_back({std::round(p.x * s.rawMax), std::round(p.y * s.rawMax)});
    return out;
  }

  std::string SimSocket() const { return tree.Home() + "/board.sock"; }

  std::map<std::string, std::string> ServerEnv() const {
    auto env = tree.Env();
    env["DISPLAY"] = x.Display();
    env["BOARD_SIM_SOCKET"] = SimSocket();
    env["BOARD_DRIVER_BOARDS"] = std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data/pen-boards.xml";
    if (!m_WhiteboardRun.empty()) env["BOARD_WHITEBOARD_RUN"] = m_WhiteboardRun;
    return env;
  }

  // A whiteboard start file that only leaves a mark, so a test sees that it was run.
  std::string WhiteboardMarker() {
    const std::string marker = tree.Home() + "/whiteboard-started";
    m_WhiteboardRun = tree.Home() + "/whiteboard-run";
    std::ofstream(m_WhiteboardRun) << "#!/bin/sh\necho started >> '" << marker << "'\n";
    chmod(m_WhiteboardRun.c_str(), 0755);
    return marker;
  }

  // board-sim and board-server; the board plugged in and announced to the whiteboard application.
  void Start(const PenStyle& s) {
    sim.reset(new ChildProcess({BOARD_SIM_BIN, SimSocket()}));
    ASSERT_NE(std::string::npos, sim->WaitFor("ready\n", 10000)) << sim->Output();
    server.reset(new ChildProcess({BOARD_SERVER_BIN}, ServerEnv()));
    ASSERT_NE(std::string::npos, sim->WaitFor("connected\n", 15000)) << server->Output();
    ASSERT_TRUE(sim->SendLine(std::string("plug ") + s.plug));
    EXPECT_EQ(std::string("#Zyn@Connect@") + s.link, app->Receive(15000)) << Diagnostics();
    EXPECT_EQ("#Zyn@IsStart", app->Receive(2000)) << Diagnostics();
  }

  void Send(const std::string& line) { ASSERT_TRUE(sim->SendLine(line)); }
  static void Wait(int ms) { usleep(ms * 1000); }

  // Sends a stroke and checks every position the X server sees against the record and the
  // style's smoothing; one press, one release.
  void ExpectStroke(const PenStyle& s, const std::vector<Raw>& points) {
    size_t mark = pointer->Mark();
    StrokeModel model(s.smoothing);
    Pixel want{0, 0};
    for (size_t i = 0; i < points.size(); ++i) {
      Send(s.contact(points[i]));
      want = model.Next(Expected(s.decoded(points[i])), s.bOf(points[i]));
      ASSERT_GE(pointer->WaitMotionTo(want.x, want.y, 5000, mark), 0)
          << s.name << " point " << i << " expected at " << want << "\n" << Diagnostics(mark);
      PointerState held = QueryPointer(x.Display());
      EXPECT_TRUE(held.mask & Button1Mask) << "button 1 not held at point " << i;
    }
    Send(s.lift(points.back()));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    usleep(150000);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
    EXPECT_EQ(0, pointer->Count(PointerEvent::kPress, 3, mark)) << Diagnostics(mark);
    PointerState after = QueryPointer(x.Display());
    EXPECT_FALSE(after.mask & Button1Mask);
    EXPECT_EQ(want, (Pixel{after.x, after.y})) << "the lift moved the pointer";
  }

  // A one-report stroke at a new place: the first event from `from` on must be its motion.
  void ExpectSentinelFirst(const PenStyle& s, size_t from) {
    const Raw at = {(0.30 + 0.04 * (m_nSentinels % 8)) * s.rawMax, (0.35 + 0.03 * (m_nSentinels % 5)) * s.rawMax};
    ++m_nSentinels;
    const Raw sent = {std::round(at.x), std::round(at.y)};
    const Pixel p = Expected(s.decoded(sent));
    Send(s.contact(sent));
    Send(s.lift(sent));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 10000, from), 0) << Diagnostics(from);
    std::vector<PointerEvent> events = pointer->Events();
    ASSERT_GT(events.size(), from);
    EXPECT_EQ(PointerEvent::kMotion, events[from].kind) << Diagnostics(from);
    EXPECT_EQ(p, (Pixel{events[from].x, events[from].y})) << Diagnostics(from);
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

  // What the whiteboard application has been sent until the link was quiet for `quietMs`.
  std::vector<std::string> DrainLink(int quietMs = 300) {
    std::vector<std::string> got;
    for (std::string d = app->Receive(quietMs); !d.empty(); d = app->Receive(quietMs)) got.push_back(d);
    return got;
  }

  Xvfb x{kWidth, kHeight};
  InstallTree tree;
  int port = 0;
  std::unique_ptr<UdpPeer> app;
  std::unique_ptr<PointerLog> pointer;
  std::unique_ptr<ChildProcess> sim;
  std::unique_ptr<ChildProcess> server;
  Raw m_Record[4] = {};
  std::string m_WhiteboardRun;
  int m_nSentinels = 0;
};

class EachPenStyle : public PenStyles, public ::testing::WithParamInterface<PenStyle> {};

// The configured calibration decides where the pointer goes; button 1 goes down once, up once.
TEST_P(EachPenStyle, StrokeLandsOnCalibratedPixels) {
  const PenStyle& s = GetParam();
  WriteRecord(s);
  Start(s);
  ExpectStroke(s, Stroke(s));
}

// Reports the board must not act on, each followed by a good stroke that must be the first thing
// the X server sees.
TEST_P(EachPenStyle, BadReportsHaveNoPointerEffect) {
  const PenStyle& s = GetParam();
  WriteRecord(s);
  Start(s);
  for (const auto& bad : s.bad) {
    SCOPED_TRACE(bad.first);
    size_t mark = pointer->Mark();
    Send(bad.second);
    ExpectSentinelFirst(s, mark);
    Wait(100);
  }
  EXPECT_TRUE(server->Running());
}

// A 9-point calibration run over the control channel stores one trimmed average per target,
// and the board then maps each target's board point onto that target.
TEST_P(EachPenStyle, NinePointCalibrationThroughTheControlChannel) {
  const PenStyle& s = GetParam();
  Start(s);
  ChildProcess tool({IPC_PROBE_BIN, std::to_string(port), "Orient", "9"});
  ASSERT_NE(std::string::npos, tool.WaitFor("start 1\n", 10000)) << tool.Output() << Diagnostics();
  size_t mark = pointer->Mark();
  std::vector<Raw> dots;
  size_t seen = 0;
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      const Raw at = {std::round((0.12 + 0.36 * col) * s.rawMax), std::round((0.14 + 0.35 * row) * s.rawMax)};
      const Raw off = {at.x + 0.02 * s.rawMax, at.y + 0.02 * s.rawMax};
      // A lift where the pen is about to land first: the UI board's filter does not believe the
      // first report after a jump across the board, and the lift is the one it may drop.
      Send(s.lift(off));
      // 8 reports skipped, 10 averaged without their largest and smallest, one completes.
      for (int i = 0; i < 8; ++i) Send(s.contact(off));
      for (int i = 0; i < 11; ++i) Send(s.contact(i == 4 ? off : at));
      Send(s.lift(at));
      const Raw d = s.decoded(at);
      dots.push_back({std::trunc(d.x), std::trunc(d.y)});
      seen = tool.WaitFor("advise 9\n", 10000, seen);
      ASSERT_NE(std::string::npos, seen) << "target " << dots.size() << "\n" << tool.Output() << Diagnostics();
    }
  }
  tool.Stop();
  for (int waited = 0; tree.Get(s.section, "coordinate", "dotNum") != "9" && waited < 10000; waited += 100)
    usleep(100000);
  ASSERT_EQ("9", tree.Get(s.section, "coordinate", "dotNum")) << Diagnostics(mark);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(Pair(dots[i]), tree.Get(s.section, "coordinate", "dot" + std::to_string(i))) << i;
  EXPECT_EQ(0, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  // Back in normal mode with the new record: the middle target's board point lands on it.
  usleep(1500000);
  const size_t after = pointer->Mark();
  const Raw centre = {std::round(0.48 * s.rawMax), std::round(0.49 * s.rawMax)};
  Send(s.contact(centre));
  Send(s.lift(centre));
  const Pixel want = {Target(kWidth, 1, 3), Target(kHeight, 1, 3)};
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 10000, after), 0) << Diagnostics(after);
  std::vector<PointerEvent> events = pointer->Events();
  ASSERT_EQ(PointerEvent::kMotion, events[after].kind) << Diagnostics(after);
  EXPECT_EQ(want, (Pixel{events[after].x, events[after].y})) << Diagnostics(after);
}

// PS: with the gesture switch on and thresholds 40/80, the contact size tells the whiteboard
// application which tool is on the board; an eraser-sized contact also starts the application.
TEST_F(PenStyles, PsContactSizeTellsTheWhiteboardTheTool) {
  const std::string marker = WhiteboardMarker();
  ASSERT_TRUE(tree.Set("ZynBoardWorkPS", "DriverSet", "GESTURE_T", "1"));
  ASSERT_TRUE(tree.Set("ZynBoardWorkPS", "DriverSet", "VALUE1_T", "40"));
  ASSERT_TRUE(tree.Set("ZynBoardWorkPS", "DriverSet", "VALUE2_T", "80"));
  Start(kPs);
  size_t mark = pointer->Mark();
  const struct {
    int size;
    const char* sent;
  } cases[] = {{40, "earh"}, {41, "moue"}, {80, "moue"}, {81, "pend"}};
  for (const auto& c : cases) {
    Send(penreport::ReportLine(penreport::PsSize(c.size)));
    EXPECT_EQ(c.sent, app->Receive(3000)) << "size " << c.size << "\n" << Diagnostics(mark);
  }
  std::string started;
  for (int waited = 0; started.empty() && waited < 5000; waited += 100) {
    std::ifstream in(marker);
    std::getline(in, started);
    if (started.empty()) usleep(100000);
  }
  EXPECT_EQ("started", started) << "the whiteboard application was not started";
  usleep(300000);
  std::ifstream in(marker);
  int runs = 0;
  for (std::string line; std::getline(in, line);) ++runs;
  EXPECT_EQ(1, runs) << "only the eraser-sized contact starts the whiteboard application";
  EXPECT_EQ(0u, pointer->Events().size() - mark) << Diagnostics(mark);
}

// PSD: a 0x62 contact is never lifted by the board. A run of them followed by silence (the
// board stopping in mid-stroke) ends with a release about 100 ms after the last; a lift report
// in between is ignored.
TEST_F(PenStyles, PsdTimedContactIsReleasedAfterSilence) {
  WriteRecord(kPsd);
  Start(kPsd);
  size_t mark = pointer->Mark();
  int64_t lastSent = 0;
  for (int i = 0; i < 10; ++i) {
    const Raw at = {1200.0 + 60 * i, 1500.0 + 40 * i};
    if (i == 5) Send(penreport::ReportLine(penreport::Ps(kPsdPen1, kLift, Int(at.x), Int(at.y))));
    lastSent = MonotonicMs();
    Send(penreport::ReportLine(penreport::Ps(kPsdPen1, kTimedContact, Int(at.x), Int(at.y))));
    Wait(20);
  }
  const int up = pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark);
  ASSERT_GE(up, 0) << Diagnostics(mark);
  const PointerEvent release = pointer->Events()[up];
  const int64_t after = static_cast<int64_t>(release.time) - lastSent;
  EXPECT_GE(after, 90) << Diagnostics(mark);
  EXPECT_LE(after, 1000) << Diagnostics(mark);  // generous: a loaded machine delays the timer
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  usleep(300000);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
  EXPECT_FALSE(QueryPointer(x.Display()).mask & Button1Mask);
  std::printf("[ psd lift ] released %lld ms after the last 0x62 report\n", static_cast<long long>(after));
}

// PSD dual split: the board is told, the second pen's strokes go to the whiteboard
// application's port as second-user records, and the system pointer stays with the first pen.
TEST_F(PenStyles, PsdDualSplitSendsTheSecondPenToTheApplication) {
  WriteRecord(kPsd);
  Start(kPsd);
  TcpListener second;
  ASSERT_GT(second.Port(), 0);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDualSplit@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  EXPECT_NE(std::string::npos, sim->WaitFor("DE 00 00 00 00 00 00 DE\n", 5000)) << Diagnostics();
  size_t mark = pointer->Mark();
  const std::vector<Raw> path = Stroke(kPsd);
  for (size_t i = 0; i < 3; ++i)
    Send(penreport::ReportLine(penreport::Ps(kPsdPen2, kContact, Int(path[i].x), Int(path[i].y))));
  Send(penreport::ReportLine(penreport::Ps(kPsdPen2, kLift, Int(path[2].x), Int(path[2].y))));
  const struct {
    int code;
    Raw raw;
  } want[] = {{1, path[0]}, {0, path[0]}, {1, path[1]}, {1, path[2]}, {2, path[2]}};
  for (const auto& r : want) {
    std::string bytes = second.ReadExactly(20, 5000);
    ASSERT_EQ(20u, bytes.size()) << Diagnostics(mark);
    int32_t v[5];
    memcpy(v, bytes.data(), sizeof v);  // little-endian host
    EXPECT_EQ(-1, v[0]);
    EXPECT_EQ(-1, v[1]);
    EXPECT_EQ(r.code, v[2]);
    EXPECT_EQ(Expected(r.raw), (Pixel{v[3], v[4]})) << "code " << r.code;
  }
  // The first pen still drives the system pointer, and is the first thing it saw.
  ExpectSentinelFirst(kPsd, mark);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@ShutDownDual"));
  EXPECT_NE(std::string::npos, sim->WaitFor("DF 00 00 00 00 00 00 DF\n", 5000)) << Diagnostics();
}

// UI: a report lands where the 45-degree rotation of its two values says.
TEST_F(PenStyles, UiReportsLandWhereTheRotationSays) {
  WriteRecord(kUi);
  Start(kUi);
  const struct {
    const char* name;
    int a, b;
  } cases[] = {{"board centre", 9500, 0}, {"b > 0 turns toward y", 9000, 2500}, {"b < 0 turns toward x", 8000, -2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A lift at the new place first: the filter may drop the first report after a jump.
    Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, c.a, c.b)));
    size_t mark = pointer->Mark();
    Send(penreport::RawLine(penreport::Ui(penreport::kUiTouch, c.a, c.b)));
    Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, c.a, c.b)));
    Raw r{0, 0};
    penreport::UiRotate(c.a, c.b, r.x, r.y);
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    std::vector<PointerEvent> events = pointer->Events();
    EXPECT_EQ(PointerEvent::kMotion, events[mark].kind) << Diagnostics(mark);
    EXPECT_EQ(Expected(r), (Pixel{events[mark].x, events[mark].y})) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  }
}

// UI: a 4-point calibration as orient-tool runs it, with the targets spread over most of what a
// (16-bit) and b (stored - 0x4000) can give after the board's rotation, negative x included: every
// target is taken, the calibration is in force after the last "fin", and touches between the
// targets land on the linear map through the stored points.
TEST_F(PenStyles, UiFourPointCalibrationOverTheWholeRange) {
  Start(kUi);
  fourpoint::Run run;
  run.port = port;
  run.tree = &tree;
  run.pointer = pointer.get();
  run.section = kUi.section;
  run.styleCode = 13;
  run.width = kWidth;
  run.height = kHeight;
  // a from about 3500 to 60100, b from about -14100 to 42400.
  const fourpoint::Raw targets[4] = {{-5000, 10000}, {-5000, 55000}, {30000, 10000}, {30000, 55000}};
  std::copy(targets, targets + 4, run.targets);
  run.between = {{5000, 20000}, {22000, 47000}, {12500, 32500}};
  auto sent = [](fourpoint::Raw r) { return Raw{r.x, r.y}; };
  // The filter does not believe the first report after a jump in b: the lift at the new place
  // takes it. 8 reports skipped, 10 averaged, one completes, a few more.
  run.hold = [&](fourpoint::Raw r) {
    Send(kUi.lift(sent(r)));
    for (int i = 0; i < 25; ++i) Send(kUi.contact(sent(r)));
    Send(kUi.lift(sent(r)));
  };
  run.tap = [&](fourpoint::Raw r) {
    Send(kUi.lift(sent(r)));
    Send(kUi.contact(sent(r)));
    Send(kUi.lift(sent(r)));
  };
  run.diagnostics = [this] { return Diagnostics(); };
  fourpoint::RunAndCheck(run);
}

// UI: a jump the filter does not believe (weak signal, far from the sensor) moves nothing.
TEST_F(PenStyles, UiJumpTheFilterRejectsMovesNothing) {
  WriteRecord(kUi);
  Start(kUi);
  size_t mark = pointer->Mark();
  Send(penreport::RawLine(penreport::Ui(penreport::kUiTouch, 8000, 0, 40)));
  Send(penreport::RawLine(penreport::Ui(penreport::kUiTouch, 8000, 1500, 40)));
  // The lift is no jump from the report before it, so it is believed.
  Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, 8000, 1500, 40)));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  usleep(200000);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kMotion, 0, mark)) << "only the press moved\n" << Diagnostics(mark);
  Raw r{0, 0};
  penreport::UiRotate(8000, 0, r.x, r.y);
  PointerState now = QueryPointer(x.Display());
  EXPECT_EQ(Expected(r), (Pixel{now.x, now.y}));
}

// UI: the front key sends its code and asks a running whiteboard application ("bard"); an
// answer "InBoardFrm" within 20 ms means the application took the key, and nothing is clicked.
TEST_F(PenStyles, UiFrontKeyClicksUnlessTheWhiteboardTakesIt) {
  Start(kUi);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@Start"));
  EXPECT_EQ("#Zyn@Connect@StyleUI", app->Receive(5000)) << Diagnostics();
  const struct {
    const char* name;
    bool answer;
    int clicks;
  } cases[] = {{"the whiteboard answers InBoardFrm", true, 0}, {"no answer", false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, 7000, 0)));  // the key acts once per lift
    usleep(100000);
    size_t mark = pointer->Mark();
    Send(penreport::RawLine(penreport::Ui(penreport::kUiFront, 7000, 0)));
    EXPECT_EQ("elfc", app->Receive(3000)) << Diagnostics(mark);
    const std::string bard = app->Receive(3000);
    if (bard == "bard" && c.answer) {
      ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@InBoardFrm"));
    }
    EXPECT_EQ("bard", bard) << Diagnostics(mark);
    usleep(500000);
    EXPECT_EQ(c.clicks, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
    EXPECT_EQ(c.clicks, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
  }
}

// UI: a stream of random values. Whatever the filter believes may move the pointer, smoothed
// toward it, never past it; what it rejects moves nothing; the daemon survives.
TEST_F(PenStyles, UiRandomStreamStaysWithinWhatTheFilterBelieves) {
  WriteRecord(kUi);
  Start(kUi);
  std::mt19937 rng(20261215);
  // b wanders in small and large steps, so that some reports are believed and some are not.
  std::uniform_int_distribution<int> aOf(2500, 12000), smallStep(-900, 900), bigStep(-14000, 14000),
      strengthOf(0, 255), codeOf(0, 99);
  int bPrev = 0, believedTouches = 0, lastB = 0, b = 0;
  int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
  size_t mark = pointer->Mark();
  std::string batch;
  for (int i = 0; i < 800; ++i) {
    b = codeOf(rng) < 80 ? b + smallStep(rng) : bigStep(rng);
    b = std::min(std::max(b, -14000), 14000);
    const int a = aOf(rng), strength = strengthOf(rng);
    const uint8_t code = codeOf(rng) < 85 ? penreport::kUiTouch : penreport::kUiLift;
    const int jump = std::abs(bPrev - b);
    const bool believed = (strength >= 32 && jump < 512) || (strength >= 80 && jump < 1000) || a < 2048;
    bPrev = lastB = b;
    if (believed && code == penreport::kUiTouch) {
      ++believedTouches;
      Raw r{0, 0};
      penreport::UiRotate(a, b, r.x, r.y);
      Pixel p = Expected(r);
      p.x = std::min(std::max(p.x, 0), kWidth - 1);
      p.y = std::min(std::max(p.y, 0), kHeight - 1);
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    batch += penreport::RawLine(penreport::Ui(code, a, b, strength)) + "\n";
    if (i % 20 == 19) {
      batch.pop_back();
      Send(batch);
      batch.clear();
      Wait(10);
    }
  }
  Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, 5000, lastB, 100)));
  ASSERT_TRUE(believedTouches > 20 && believedTouches < 700) << believedTouches;
  usleep(1000000);
  EXPECT_TRUE(server->Running());
  EXPECT_FALSE(QueryPointer(x.Display()).mask & Button1Mask) << "left pressed";
  std::vector<PointerEvent> events = pointer->Events();
  int motions = 0;
  for (size_t i = mark; i < events.size(); ++i) {
    if (events[i].kind != PointerEvent::kMotion) continue;
    ++motions;
    EXPECT_TRUE(events[i].x >= minX && events[i].x <= maxX && events[i].y >= minY && events[i].y <= maxY)
        << "motion " << Pixel{events[i].x, events[i].y} << " outside " << Pixel{minX, minY} << "-"
        << Pixel{maxX, maxY};
  }
  EXPECT_LE(motions, believedTouches);
  std::printf("[ ui noise ] %d believed touches, %d motions\n", believedTouches, motions);
  // The board still draws where it should.
  Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, 7000, 0)));
  usleep(100000);
  ExpectSentinelFirst(kUi, pointer->Mark());
}

INSTANTIATE_TEST_SUITE_P(Styles, EachPenStyle, ::testing::Values(kPs, kPsd, kUi),
                         [](const ::testing::TestParamInfo<PenStyle>& info) { return info.param.name; });

// The same board over the other connection: a stroke lands as well.
PenStyle Over(PenStyle s, const char* name, const char* plug) {
  s.name = name;
  s.plug = plug;
  return s;
}

class OtherConnection : public PenStyles, public ::testing::WithParamInterface<PenStyle> {};

TEST_P(OtherConnection, StrokeLandsOnCalibratedPixels) {
  const PenStyle& s = GetParam();
  WriteRecord(s);
  Start(s);
  ExpectStroke(s, Stroke(s));
}

INSTANTIATE_TEST_SUITE_P(Styles, OtherConnection,
                         ::testing::Values(Over(kPs, "PSoverHID", "hid 1314:2002"),
                                           Over(kPsd, "PSDoverSerial", "serial 10C4:2004")),
                         [](const ::testing::TestParamInfo<PenStyle>& info) { return info.param.name; });

}  // namespace
