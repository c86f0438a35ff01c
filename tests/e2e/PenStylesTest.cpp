// The PS, PSD and UI pen boards as a user meets them, in what is their own (what they share with
// the other families runs in EveryFamilyTest.cpp): board-server on a private X server takes a
// board that board-sim plays with the ids of the tests' catalogue, and a fake whiteboard
// application listens on the local link. What counts is what the X server, the whiteboard
// application and the board itself see.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "RigTest.h"
#include "FourPointRun.h"
#include "PenReports.h"

namespace {

using penreport::kContact;
using penreport::kLift;
using penreport::kPsdPen1;
using penreport::kPsdPen2;
using penreport::kTimedContact;
using rig::BoardFamily;
using rig::kHeight;
using rig::kWidth;
using rig::Pixel;
using rig::Raw;

constexpr int kLinkPort = 9999;

int64_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int Int(double v) { return static_cast<int>(v); }

std::vector<uint8_t> Tweak(std::vector<uint8_t> bytes, size_t at, uint8_t value, bool fixCheck) {
  const uint8_t old = bytes[at];
  bytes[at] = value;
  if (fixCheck) bytes[7] ^= old ^ value;
  return bytes;
}

const BoardFamily& kPs = rig::Family("PS");
const BoardFamily& kPsd = rig::Family("PSD");
const BoardFamily& kUi = rig::Family("UI");

// Reports a style must ignore; each is followed by a good stroke in the bad-input test.
struct BadReports {
  const char* family;
  std::vector<std::pair<const char*, std::string>> reports;
};
void PrintTo(const BadReports& b, std::ostream* out) { *out << b.family; }

const BadReports kBad[] = {
    {"PS",
     {{"bad check byte", penreport::ReportLine(Tweak(penreport::Ps(0xEE, kContact, 1500, 1500), 7, 0, false))},
      {"header 00", penreport::ReportLine(Tweak(penreport::Ps(0xEE, kContact, 1500, 1500), 0, 0x00, true))},
      {"unknown status 77", penreport::ReportLine(Tweak(penreport::Ps(0xEE, kContact, 1500, 1500), 2, 0x77, true))},
      {"status 62 (a PSD code)", penreport::ReportLine(penreport::Ps(0xEE, kTimedContact, 1500, 1500))}}},
    {"PSD",
     {{"bad check byte", penreport::ReportLine(Tweak(penreport::Ps(kPsdPen1, kContact, 1500, 1500), 7, 0x55, false))},
      {"header 55", penreport::ReportLine(Tweak(penreport::Ps(kPsdPen1, kContact, 1500, 1500), 0, 0x55, true))},
      {"unknown status 81", penreport::ReportLine(Tweak(penreport::Ps(kPsdPen1, kContact, 1500, 1500), 2, 0x81, true))}}},
    {"UI",
     {{"report identifier 2", penreport::RawLine(Tweak(penreport::Ui(penreport::kUiTouch, 5000, 0), 0, 2, false))},
      {"marked invalid (A0)", penreport::RawLine(Tweak(penreport::Ui(penreport::kUiTouch, 5000, 0), 5, 0xA0, false))},
      {"unknown code 77", penreport::RawLine(penreport::Ui(0x77, 5000, 0))}}},
};

class PenStyles : public RigTest {
 protected:
  void WriteRecord(const BoardFamily& s) { s.WriteRecord(tree); }

  // A whiteboard start file that only leaves a mark, so a test sees that it was run.
  std::string WhiteboardMarker() {
    const std::string marker = tree.Home() + "/whiteboard-started";
    const std::string run = tree.Home() + "/whiteboard-run";
    std::ofstream(run) << "#!/bin/sh\necho started >> '" << marker << "'\n";
    chmod(run.c_str(), 0755);
    rig.SetServerEnv("BOARD_WHITEBOARD_RUN", run);
    return marker;
  }

  // board-sim and board-server; the board plugged in and announced to the whiteboard application.
  void Start(const BoardFamily& s) { StartBoard(s); }

  void Send(const std::string& line) { ASSERT_TRUE(sim->SendLine(line)); }

  // A one-report stroke at a new place: the first event from `from` on must be its motion.
  // `runEndsWithAMove`: the run before it ends with a move after its release (PSD's time-out lift),
  // which may reach the observer after `from`; motions elsewhere before the stroke's are passed.
  void ExpectSentinelFirst(const BoardFamily& s, size_t from, bool runEndsWithAMove = false) {
    const Raw at = {(0.30 + 0.04 * (m_nSentinels % 8)) * s.span, (0.35 + 0.03 * (m_nSentinels % 5)) * s.span};
    ++m_nSentinels;
    const Raw sent = {std::round(at.x), std::round(at.y)};
    const Pixel p = s.PixelOf(sent);
    Send(s.touch(sent));
    Send(s.lift(sent));
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 10000, from), 0) << Diagnostics(from);
    std::vector<PointerEvent> events = pointer->Events();
    ASSERT_GT(events.size(), from);
    size_t first = from;
    while (runEndsWithAMove && first + 1 < events.size() && events[first].kind == PointerEvent::kMotion &&
           !(Pixel{events[first].x, events[first].y} == p))
      ++first;
    EXPECT_EQ(PointerEvent::kMotion, events[first].kind) << Diagnostics(from);
    EXPECT_EQ(p, (Pixel{events[first].x, events[first].y})) << Diagnostics(from);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, from)) << Diagnostics(from);
  }

  int m_nSentinels = 0;
};

class EachPenStyle : public PenStyles, public ::testing::WithParamInterface<BadReports> {};

// Reports the board must not act on, each followed by a good stroke that must be the first thing
// the X server sees.
TEST_P(EachPenStyle, BadReportsHaveNoPointerEffect) {
  const BoardFamily& s = rig::Family(GetParam().family);
  WriteRecord(s);
  Start(s);
  for (const auto& bad : GetParam().reports) {
    SCOPED_TRACE(bad.first);
    size_t mark = pointer->Mark();
    Send(bad.second);
    ExpectSentinelFirst(s, mark);
  }
  EXPECT_TRUE(server->Running());
}

// A 9-point calibration run over the control channel stores one trimmed average per target,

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
  EXPECT_TRUE(WaitUntil([&] { return std::getline(std::ifstream(marker) >> std::ws, started) && !started.empty(); }, 5000));
  EXPECT_EQ("started", started) << "the whiteboard application was not started";
  // A round trip through the daemon's main thread, which starts the application: any start the
  // later contacts asked for has been made by the time the answer comes.
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@Start"));
  ASSERT_TRUE(app->WaitFor("#Zyn@Connect@StylePS", 5000)) << Diagnostics(mark);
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
  }
  const int up = pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark);
  ASSERT_GE(up, 0) << Diagnostics(mark);
  const PointerEvent release = pointer->Events()[up];
  const int64_t after = static_cast<int64_t>(release.time) - lastSent;
  EXPECT_GE(after, 90) << Diagnostics(mark);
  EXPECT_LE(after, 1000) << Diagnostics(mark);  // generous: a loaded machine delays the timer
  EXPECT_FALSE(QueryPointer(rig.Display()).mask & Button1Mask);
  // A stroke after it orders whatever the run caused before its own events.
  const size_t sentinel = pointer->Mark();
  ExpectSentinelFirst(kPsd, sentinel, true);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark) - pointer->Count(PointerEvent::kPress, 1, sentinel))
      << Diagnostics(mark);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark) - pointer->Count(PointerEvent::kRelease, 1, sentinel))
      << Diagnostics(mark);
  std::printf("[ psd lift ] released %lld ms after the last 0x62 report\n", static_cast<long long>(after));
}

// A camera viewer's connection ("CAMVIEWER") makes the daemon pause 2 s before it answers. The
// pause and the release of the camera must not stop the main loop: ten viewers connecting one
// after another while a PSD pen draws leave the lift timer (100 ms after the last contact) on
// time. A main loop held by a pause would hold some lift for most of its two seconds; a loaded
// machine (sanitizers, other tests) delays a timer by a few hundred ms at most, so the bound lies
// between the two.
TEST_F(PenStyles, CameraViewerConnectionsDoNotHoldUpThePensLift) {
  WriteRecord(kPsd);
  Start(kPsd);
  std::atomic<int> answered{0};
  std::thread viewers([&] {
    for (int i = 0; i < 10; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const char topic[] = "CAMVIEWER";
        std::string message(1, '\x0a');
        const uint32_t n = sizeof topic - 1;
        for (int b = 0; b < 4; ++b) message.push_back(static_cast<char>((n >> (8 * b)) & 0xff));
        message += topic;
        (void)!send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        pollfd p = {fd, POLLIN, 0};
        char reply = 0;
        if (poll(&p, 1, 10000) == 1 && recv(fd, &reply, 1, 0) == 1 && reply == 10) ++answered;
      }
      close(fd);
    }
  });
  std::vector<int64_t> lifts;
  for (int stroke = 0; answered < 10 && stroke < 200; ++stroke) {
    const size_t mark = pointer->Mark();
    int64_t lastSent = 0;
    for (int i = 0; i < 5; ++i) {
      const Raw at = {1200.0 + 60 * i, 1500.0 + 40 * i};
      lastSent = MonotonicMs();
      Send(penreport::ReportLine(penreport::Ps(kPsdPen1, kTimedContact, Int(at.x), Int(at.y))));
    }
    const int up = pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark);
    ASSERT_GE(up, 0) << Diagnostics(mark);
    lifts.push_back(static_cast<int64_t>(pointer->Events()[up].time) - lastSent);
  }
  viewers.join();
  EXPECT_EQ(10, answered.load()) << server->Output();
  ASSERT_FALSE(lifts.empty());
  const int64_t worst = *std::max_element(lifts.begin(), lifts.end());
  EXPECT_LE(worst, 100 + 900) << "a lift came " << worst << " ms after the last contact";
  // The strokes went on all through the connections (about 20 s of them).
  EXPECT_GE(lifts.size(), 20u);
  std::printf("[ psd lift, ten viewers ] %zu strokes, worst lift %lld ms after the last contact\n",
              lifts.size(), static_cast<long long>(worst));
}

// PSD dual split: the board itself is told when the mode starts and ends (what the pens do in it
// is the split behaviour every family with it shares).
TEST_F(PenStyles, PsdDualSplitIsToldToTheBoard) {
  WriteRecord(kPsd);
  Start(kPsd);
  TcpListener second;
  ASSERT_GT(second.Port(), 0);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDualSplit@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  EXPECT_NE(std::string::npos, sim->WaitFor("DE 00 00 00 00 00 00 DE\n", 5000)) << Diagnostics();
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
    EXPECT_EQ(kUi.PixelOfDecoded(r), (Pixel{events[mark].x, events[mark].y})) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark));
  }
}

// UI: a 4-point calibration as orient-tool runs it, with the targets spread over most of what a
// (16-bit) and b (stored - 0x4000) can give after the board's rotation, negative x included: every
// target is taken, the calibration is in force after the last "fin", and touches between the
// targets land on the linear map through the stored points.
TEST_F(PenStyles, UiFourPointCalibrationOverTheWholeRange) {
  Start(kUi);
  fourpoint::Run run = fourpoint::On(kUi, port, tree, *pointer);
  // a from about 3500 to 60100, b from about -14100 to 42400.
  const fourpoint::Raw targets[4] = {{-5000, 10000}, {-5000, 55000}, {30000, 10000}, {30000, 55000}};
  std::copy(targets, targets + 4, run.targets);
  run.between = {{5000, 20000}, {22000, 47000}, {12500, 32500}};
  auto sent = [](fourpoint::Raw r) { return Raw{r.x, r.y}; };
  // The filter does not believe the first report after a jump in b: the lift at the new place
  // takes it. 8 reports skipped, 10 averaged, one completes, a few more.
  run.hold = [&](fourpoint::Raw r) {
    Send(kUi.lift(sent(r)));
    for (int i = 0; i < 25; ++i) Send(kUi.touch(sent(r)));
    Send(kUi.lift(sent(r)));
  };
  run.tap = [&](fourpoint::Raw r) {
    Send(kUi.lift(sent(r)));
    Send(kUi.touch(sent(r)));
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
  Raw r{0, 0};
  penreport::UiRotate(8000, 0, r.x, r.y);
  PointerState now = QueryPointer(rig.Display());
  EXPECT_EQ(kUi.PixelOfDecoded(r), (Pixel{now.x, now.y}));
  // A stroke after it orders whatever the jump caused before its own events.
  Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, 7000, 0)));
  const size_t sentinel = pointer->Mark();
  ExpectSentinelFirst(kUi, sentinel);
  EXPECT_EQ(1, pointer->Count(PointerEvent::kMotion, 0, mark) - pointer->Count(PointerEvent::kMotion, 0, sentinel))
      << "only the press moved\n" << Diagnostics(mark);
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
    size_t mark = pointer->Mark();
    Send(penreport::RawLine(penreport::Ui(penreport::kUiFront, 7000, 0)));
    EXPECT_EQ("elfc", app->Receive(3000)) << Diagnostics(mark);
    const std::string bard = app->Receive(3000);
    if (bard == "bard" && c.answer) {
      ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@InBoardFrm"));
    }
    EXPECT_EQ("bard", bard) << Diagnostics(mark);
    if (c.clicks) {
      EXPECT_TRUE(pointer->WaitCount(PointerEvent::kRelease, 1, c.clicks, 5000, mark)) << Diagnostics(mark);
    }
    // No click more: one that does not come can only be waited for until a deadline.
    EXPECT_FALSE(pointer->WaitCount(PointerEvent::kPress, 1, c.clicks + 1, 500, mark)) << Diagnostics(mark);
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
  int bPrev = 0, believedTouches = 0, believedLifts = 0, lastB = 0, b = 0;
  bool penDown = false;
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
    if (believed && code == penreport::kUiLift && penDown) {
      // A lift may first move the smoothed pointer to the pen: one motion more.
      ++believedLifts;
      penDown = false;
    }
    if (believed && code == penreport::kUiTouch) {
      ++believedTouches;
      penDown = true;
      Raw r{0, 0};
      penreport::UiRotate(a, b, r.x, r.y);
      Pixel p = kUi.PixelOfDecoded(r);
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
    }
  }
  Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, 5000, lastB, 100)));
  ASSERT_TRUE(believedTouches > 20 && believedTouches < 700) << believedTouches;
  EXPECT_TRUE(rig.Button1ComesUp(2000)) << "left pressed\n" << Diagnostics(mark);
  // The board still draws where it should; its stroke orders everything the stream caused
  // before its own events.
  Send(penreport::RawLine(penreport::Ui(penreport::kUiLift, 7000, 0)));
  const Raw at = {std::round(0.30 * kUi.span), std::round(0.35 * kUi.span)};
  const Pixel p = kUi.PixelOf(at);
  Send(kUi.touch(at));
  const int drawn = pointer->WaitMotionTo(p.x, p.y, 10000, mark);
  ASSERT_GE(drawn, 0) << Diagnostics(mark);
  Send(kUi.lift(at));
  EXPECT_TRUE(server->Running());
  std::vector<PointerEvent> events = pointer->Events();
  int motions = 0;
  for (size_t i = mark; i < static_cast<size_t>(drawn); ++i) {
    if (events[i].kind != PointerEvent::kMotion) continue;
    ++motions;
    EXPECT_TRUE(events[i].x >= minX && events[i].x <= maxX && events[i].y >= minY && events[i].y <= maxY)
        << "motion " << Pixel{events[i].x, events[i].y} << " outside " << Pixel{minX, minY} << "-"
        << Pixel{maxX, maxY};
  }
  EXPECT_LE(motions, believedTouches + believedLifts + 1);  // + the final lift
  std::printf("[ ui noise ] %d believed touches, %d motions\n", believedTouches, motions);
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, drawn), 0) << Diagnostics(drawn);
}

INSTANTIATE_TEST_SUITE_P(Styles, EachPenStyle, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadReports>& info) { return info.param.family; });

}  // namespace
