// The ET/ETPD pen styles driven report by report through the read loop, with a scripted board,
// a recording pointer and a recording application.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <iterator>
#include <atomic>
#include <chrono>
#include <thread>

#include "ConfigXML.h"
#include "Globals.h"
#include "ScreenSize.h"
#include "TempDir.h"
#include "StyleFixture.h"
#include "WorkFakes.h"
#include "ZynBoardWorkET.h"
#include "ZynBoardWorkETPD.h"

namespace {

class EtpdTest : public StyleTest {
 protected:
  // An ETPD work thread, or one of another style, over a fake board.
  template <class Style = CZynBoardWorkETPD>
  std::unique_ptr<Exposed<Style>> Make(bool hardwareKeys = true) {
    return StyleTest::Make<Style>(hardwareKeys);
  }
};

TEST_F(EtpdTest, DecodesPositionsOfBothFamilies) {
  Exposed<CZynBoardWorkETPD> etpd(Env());
  auto r = FakeDevice::Report(0xEE, 0x81, 0x7F, 0x7F, 0x00, 0x00);
  ASSERT_TRUE(etpd.Init(new FakeDevice()));
  std::copy(r.begin(), r.end(), etpd.Buffer());
  ASSERT_TRUE(etpd.ParseData());
  EXPECT_EQ(1, etpd.RawX());
  EXPECT_EQ(16384, etpd.RawY());

  Exposed<CZynBoardWorkET> et(Env());
  ASSERT_TRUE(et.Init(new FakeDevice()));
  r = FakeDevice::Report(0xEE, 0x51, 0xFF, 0x3F, 0x3F, 0xBF);  // bits above the sixth ignored
  std::copy(r.begin(), r.end(), et.Buffer());
  ASSERT_TRUE(et.ParseData());
  EXPECT_EQ(4095, et.RawX());
  EXPECT_EQ(4095, et.RawY());
}

TEST_F(EtpdTest, ClassifiesStatusCodes) {
  struct Case {
    unsigned char header, status;
    int etpd, et;
  } cases[] = {
      {0xEE, 0x81, 0, 10}, {0xAA, 0x81, 1, 10}, {0xEE, 0x83, 2, 10}, {0xAA, 0x83, 3, 10},
      {0xEE, 0x85, 4, 4},  {0xAA, 0x87, 5, 5},  {0xEE, 0x51, 10, 0}, {0xEE, 0x61, 10, 2},
      {0xEE, 0xFA, 10, 10},
  };
  Exposed<CZynBoardWorkETPD> etpd(Env());
  Exposed<CZynBoardWorkET> et(Env());
  ASSERT_TRUE(etpd.Init(new FakeDevice()));
  ASSERT_TRUE(et.Init(new FakeDevice()));
  for (const Case& c : cases) {
    auto r = FakeDevice::Report(c.header, c.status);
    std::copy(r.begin(), r.end(), etpd.Buffer());
    std::copy(r.begin(), r.end(), et.Buffer());
    EXPECT_EQ(c.etpd, etpd.GetDataType()) << std::hex << int(c.header) << " " << int(c.status);
    EXPECT_EQ(c.et, et.GetDataType()) << std::hex << int(c.header) << " " << int(c.status);
  }
}

TEST_F(EtpdTest, StrokePressesOnceMovesAndReleasesOnce) {
  auto work = Make();
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x81, 8192, 8192));
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x81, 8300, 8200));
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x81, 8400, 8210));
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x83, 8400, 8210));
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ(0, CountOf("down3"));
  ASSERT_FALSE(pointer.empty());
  EXPECT_EQ("up1", pointer.back());
  // The middle of the raw range lands in the middle of the screen while uncalibrated.
  EXPECT_NE(pointer.end(), std::find_if(pointer.begin(), pointer.end(), [](const std::string& s) {
              return s.rfind("move 95", 0) == 0 || s.rfind("move 96", 0) == 0;
            }));
}

TEST_F(EtpdTest, BadReportsHaveNoEffect) {
  auto work = Make();
  auto badCheck = FakeDevice::EtpdAt(0xEE, 0x81, 100, 100);
  badCheck[7] ^= 1;
  auto badHeader = FakeDevice::EtpdAt(0xEE, 0x81, 100, 100);
  badHeader[0] = 0xEF;
  badHeader[7] ^= 0xEE ^ 0xEF;
  std::vector<unsigned char> shortReport = {0xEE, 0x00, 0x81};
  for (const auto& r : {badCheck, badHeader, shortReport}) Feed(*work, r);
  EXPECT_TRUE(pointer.empty());
}

TEST_F(EtpdTest, HeldFrontButtonClicksOncePerPress) {
  auto work = Make();
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x81, 5000, 5000));
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x83, 5000, 5000));
  pointer.clear();
  for (int i = 0; i < 5; ++i) Feed(*work, FakeDevice::EtpdAt(0xEE, 0x85, 5000, 5000));
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(1, CountOf("up1"));
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x83, 5000, 5000));
  pointer.clear();
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x85, 5000, 5000));
  EXPECT_EQ(1, CountOf("down1"));
  // A second pen's button is not ours to act on.
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x83, 5000, 5000));
  pointer.clear();
  Feed(*work, FakeDevice::EtpdAt(0xAA, 0x85, 5000, 5000));
  EXPECT_EQ(0, CountOf("down1"));
}

TEST_F(EtpdTest, FrameKeyRunsItsActionOnlyWithHardwareKeys) {
  for (bool hardware : {true, false}) {
    app.Clear();
    auto work = Make(hardware);
    Feed(*work, FakeDevice::Report(0xEE, 0xFA));
    if (app.sideKeyTimer) work->RunSideKeyPending();
    auto calls = app.Calls();
    bool sentAnew = std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
      return c.find("send") == 0 && c.find("anew") != std::string::npos;
    });
    EXPECT_EQ(hardware, sentAnew) << "hardware keys " << hardware;
  }
}

TEST_F(EtpdTest, SilentBoardIsLostOnceAtTheNinthFailedRead) {
  auto work = Make();
  for (int i = 0; i < 8; ++i) work->ReadOnce();
  EXPECT_EQ(0, app.Count("link gone"));
  work->ReadOnce();
  EXPECT_EQ(1, app.Count("link gone"));
  EXPECT_FALSE(work->Connected());
  work->ReadOnce();
  EXPECT_EQ(1, app.Count("link gone"));
  // From the fourth failure on, every failed read asks the board to start again.
  EXPECT_EQ(7u, device->writes.size());
  // The count stops just past the loss: a board left silent for months never wraps it.
  const int pinned = work->FailureCount();
  EXPECT_EQ(10, pinned);
  for (int i = 0; i < 200; ++i) work->ReadOnce();
  EXPECT_EQ(pinned, work->FailureCount());
  EXPECT_EQ(1, app.Count("link gone"));
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x83, 10, 10));
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x83, 10, 10));
  EXPECT_EQ(1, app.Count("link present"));
  EXPECT_TRUE(work->Connected());
}

TEST_F(EtpdTest, LossInTheMiddleOfAStrokeReleasesTheButton) {
  auto work = Make();
  Feed(*work, FakeDevice::EtpdAt(0xEE, 0x81, 3000, 3000));
  for (int i = 0; i < 9; ++i) work->ReadOnce();
  EXPECT_EQ("up1", pointer.back());
  EXPECT_EQ(1, CountOf("up1"));
}

TEST_F(EtpdTest, StoppingTheThreadReleasesAHeldButton) {
  auto work = Make();
  device->Push(FakeDevice::EtpdAt(0xEE, 0x81, 3000, 3000));
  ASSERT_TRUE(work->Run());
  for (int i = 0; i < 200 && CountOf("down1") == 0; ++i) usleep(5000);
  work->StopAndJoin();
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ("up1", pointer.back());
}

TEST_F(EtpdTest, PenTraySettings) {
  struct Case {
    const char *isDefault, *front, *back, *wantFront, *wantBack;
  } cases[] = {
      {"1", "3", "2", "elfc", "elbc"},
      {"0", "3", "2", "next", "prev"},
      {"0", "6", "4", "earh", "moue"},
      {"0", "11", "2", "elfc", "elbc"},  // out of range: codes stay as loaded before
      {"2", "3", "2", "elfc", "elbc"},
  };
  for (const Case& c : cases) {
    SetConfig("ZynBoardWorkETPD", "ETPANSET", "Is_Default", "1");
    auto work = Make();
    SetConfig("ZynBoardWorkETPD", "ETPANSET", "Is_Default", c.isDefault);
    SetConfig("ZynBoardWorkETPD", "ETPANSET", "FRONT", c.front);
    SetConfig("ZynBoardWorkETPD", "ETPANSET", "BACK", c.back);
    EXPECT_TRUE(work->Command(4, 0));
    EXPECT_EQ(c.wantFront, work->FrontCode()) << c.isDefault << c.front << c.back;
    EXPECT_EQ(c.wantBack, work->BackCode()) << c.isDefault << c.front << c.back;
  }
}

// A board arriving while its pen-button settings cannot be had keeps the default actions: the
// front button sends its code at once, never an empty datagram.
TEST_F(EtpdTest, UnreadableSettingsAtArrivalKeepTheDefaultButtonActions) {
  CConfigXML::SetOpenRetry(1, 0);
  const struct {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"missing file", [&] { ASSERT_EQ(0, unlink(config.c_str())); }},
      {"FIFO", [&] {
         ASSERT_EQ(0, unlink(config.c_str()));
         ASSERT_EQ(0, mkfifo(config.c_str(), 0666));
       }},
      {"Is_Default outside 0..1", [&] { SetConfig("ZynBoardWorkETPD", "ETPANSET", "Is_Default", "2"); }},
      {"indices outside the table", [&] {
         SetConfig("ZynBoardWorkETPD", "ETPANSET", "Is_Default", "0");
         SetConfig("ZynBoardWorkETPD", "ETPANSET", "FRONT", "11");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(config.c_str());
    config = dir.Write("Config/config.xml", ReadFileText(BOARD_DEFAULT_CONFIG));
    c.prepare();
    app.Clear();
    auto work = Make();
    EXPECT_EQ("elfc", work->FrontCode());
    EXPECT_EQ("elbc", work->BackCode());
    Feed(*work, FakeDevice::EtpdAt(0xEE, 0x85, 3000, 3000));
    EXPECT_EQ(1, app.Count("send elfc"));
    EXPECT_EQ(0, app.Count("send "));
  }
  CConfigXML::SetOpenRetry(15, 200);
}

TEST_F(EtpdTest, DualModeSendsTheSecondPenToTheWhiteboard) {
  auto work = Make();
  EXPECT_TRUE(work->Command(8, 5000));
  EXPECT_EQ(1, app.Count("dual connect 5000"));
  Feed(*work, FakeDevice::EtpdAt(0xAA, 0x81, 8192, 8192));
  Feed(*work, FakeDevice::EtpdAt(0xAA, 0x83, 8192, 8192));
  EXPECT_TRUE(pointer.empty());
  auto calls = app.Calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("dual 0 ", 0) == 0; }));
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("dual 2 ", 0) == 0; }));
  EXPECT_TRUE(work->Command(10, 0));
  EXPECT_EQ(1, app.Count("dual close"));
  // Outside the dual modes the second pen moves the system pointer.
  Feed(*work, FakeDevice::EtpdAt(0xAA, 0x81, 8192, 8192));
  EXPECT_EQ(1, CountOf("down1"));
}

// Leaving a two-user mode with the second pen down releases its pointer in the application
// before the connection closes; its later lift does not touch the system pointer's pen.
TEST_F(EtpdTest, LeavingATwoUserModeReleasesTheSecondPen) {
  for (int mode : {8, 9}) {
    SCOPED_TRACE(mode == 8 ? "dual" : "split");
    app.Clear();
    auto work = Make();
    ASSERT_TRUE(work->Command(mode, 5000));
    Feed(*work, FakeDevice::EtpdAt(0xAA, 0x81, 8192, 8192));
    ASSERT_TRUE(work->Command(10, 0));
    std::vector<std::string> ends;
    for (const std::string& c : app.Calls())
      if (c.rfind("dual 2", 0) == 0 || c == "dual close") ends.push_back(c);
    ASSERT_EQ(2u, ends.size()) << "the second user's pointer stayed down";
    EXPECT_EQ(0u, ends[0].rfind("dual 2", 0));
    EXPECT_EQ("dual close", ends[1]);
  }
}

// Holds the answer window after "bard" open until the test lets it go.
class HeldAnswerETPD : public CZynBoardWorkETPD {
 public:
  using CZynBoardWorkETPD::CZynBoardWorkETPD;
  std::promise<void> entered;
  std::promise<void> release;

 protected:
  void AwaitAnswer() override {
    entered.set_value();
    release.get_future().wait_for(std::chrono::seconds(10));
  }
};

// While the loop waits for the whiteboard application's answer to a barrel button, a main-thread
// call goes through, and an answer that arrives meanwhile is heeded.
TEST_F(EtpdTest, BarrelButtonAnswerWindowHoldsUpNoMainThreadCall) {
  const struct {
    const char* name;
    unsigned char status;
    bool answersInFrame;
    int clicks;
    bool backAction;
  } cases[] = {{"front, no answer", 0x85, false, 1, false},
               {"front, answered InBoardFrm", 0x85, true, 0, false},
               {"back", 0x87, false, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    {
      std::lock_guard<std::mutex> lock(pointerLock);
      pointer.clear();
    }
    auto work = Make<HeldAnswerETPD>();
    g_bWhiteboardStarted = true;
    std::future<void> entered = work->entered.get_future();
    std::thread loop([&] { Feed(*work, FakeDevice::EtpdAt(0xEE, c.status, 5000, 5000)); });
    const bool inWindow = entered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(inWindow) << "no answer window";
    if (inWindow) {
      auto call = std::async(std::launch::async, [&] { return work->Command(0, 0); });
      EXPECT_EQ(std::future_status::ready, call.wait_for(std::chrono::seconds(5)))
          << "a main-thread call waited for the answer window";
      EXPECT_EQ(0, CountOf("down1")) << "the button acted before the answer window ended";
      EXPECT_EQ(0, app.Count("send elbc")) << "the button acted before the answer window ended";
      if (c.answersInFrame) g_bInBoardFrame = true;
    }
    work->release.set_value();
    loop.join();
    EXPECT_EQ(1, app.Count("send bard"));
    EXPECT_EQ(c.clicks, CountOf("down1"));
    EXPECT_EQ(c.backAction ? 1 : 0, app.Count("send elbc"));
    // Held: the repeats of the same press neither ask again nor act.
    Feed(*work, FakeDevice::EtpdAt(0xEE, c.status, 5000, 5000));
    EXPECT_EQ(1, app.Count("send bard"));
  }
}

TEST_F(EtpdTest, CalibrationRunStoresPointsAndIsNotDrawn) {
  SetConfig("ZynBoardWorkETPD", "Constants", "ORIENT_RECV_DATA_SIZE", "3");
  auto work = Make();
  EXPECT_FALSE(work->Command(1, 30));
  EXPECT_EQ(0, work->OrientMode());
  ASSERT_TRUE(work->Command(1, 4));
  EXPECT_EQ(1, work->OrientMode());
  const int targets[4][2] = {{1000, 1000}, {1000, 15000}, {15000, 1000}, {15000, 15000}};
  for (const auto& t : targets) {
    // skip 8 + 3 samples + 1 completes a target
    for (int i = 0; i < 12; ++i) device->Push(FakeDevice::EtpdAt(0xEE, 0x81, t[0], t[1]));
    for (int i = 0; i < 12; ++i) work->ReadOnce();
    device->Push(FakeDevice::EtpdAt(0xEE, 0x83, t[0], t[1]));
    // The last target: a pause, then the pen's leaving ends the run.
    for (int i = 0; i < 100 && work->OrientFinishing(); ++i) work->ReadOnce();
    if (!work->OrientFinishing()) work->ReadOnce();
  }
  EXPECT_EQ(0, work->OrientMode());
  EXPECT_EQ(4, app.Count("notify fin"));
  EXPECT_EQ(0, CountOf("down1"));
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(config.c_str()));
  int dotNum = 0;
  cfg.GetInt("ZynBoardWorkETPD", "coordinate", "dotNum", dotNum, 0);
  EXPECT_EQ(4, dotNum);
  RealPair dots[4];
  ASSERT_TRUE(cfg.GetRealPairs("ZynBoardWorkETPD", "coordinate", "dot", 4, dots));
  EXPECT_DOUBLE_EQ(15000, dots[3].x);
}

// A board that keeps reporting the same thing, about as fast as a real one: a report every 2 ms
// of real time, or of the virtual clock's when it is given one.
class HeldPenDevice : public FakeDevice {
 public:
  explicit HeldPenDevice(CVirtualClock* virtualTime = nullptr) : m_pClock(virtualTime) {}
  int ReadReport(unsigned char* buffer, int length) override {
    if (!held) return FakeDevice::ReadReport(buffer, length);
    if (m_pClock) {
      m_pClock->Advance(2000);
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ++reads;
    if (onRead) onRead();
    std::copy(report.begin(), report.end(), buffer);
    return static_cast<int>(report.size());
  }
  std::vector<unsigned char> report;
  std::atomic<bool> held{false};
  std::atomic<int> reads{0};
  std::function<void()> onRead;  // on the reading thread, before each held report

 private:
  CVirtualClock* m_pClock;
};

// Main-thread calls that load the configuration, while it loads slowly (a broken file is retried):
// the reports keep being read and handled meanwhile.
TEST_F(EtpdTest, SlowConfigurationLoadsInMainThreadCallsHoldUpNoReport) {
  auto* held = new HeldPenDevice;
  device = held;
  auto work = std::make_unique<CZynBoardWorkETPD>(Env());
  ASSERT_TRUE(work->Init(held));
  held->report = FakeDevice::EtpdAt(0xEE, 0x83, 3000, 3000);
  held->held = true;
  ASSERT_TRUE(work->Run());
  CConfigXML::SetOpenRetry(8, 200);  // 1.4 s of retries per load
  ASSERT_EQ(0, unlink(config.c_str()));
  dir.Write("Config/config.xml", "<Config><ZynBoardWorkETPD>");
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"pen buttons", [&] { work->Command(4, 0); }},
      {"side keys", [&] { work->Command(3, 0); }},
      {"calibration reload", [&] { work->ReloadConversion(); }},
      {"calibration start", [&] { work->Command(1, 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    auto call = std::async(std::launch::async, c.call);
    int last = held->reads;
    auto lastChange = start;
    double stall = 0;
    while (call.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      const auto now = std::chrono::steady_clock::now();
      if (held->reads != last) {
        last = held->reads;
        lastChange = now;
      }
      stall = std::max(stall, std::chrono::duration<double>(now - lastChange).count());
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(took, 1.0);  // the load was slow indeed
    EXPECT_LT(stall, 0.6) << "the reports waited for the call";
  }
  held->held = false;
  work->StopAndJoin();
  CConfigXML::SetOpenRetry(15, 200);
}

// The end of a calibration run with the pen left on the last target: the main thread's calls go
// through at once during the pause and while the pen stays down, nothing is drawn, and the run
// ends after the pause and the drain limit even though the pen never leaves.
TEST_F(EtpdTest, EndOfACalibrationRunHoldsUpNoMainThreadCall) {
  SetConfig("ZynBoardWorkETPD", "Constants", "ORIENT_RECV_DATA_SIZE", "3");
  auto held = std::make_shared<HeldPauseClock>(50 * 1000);
  clock = held;
  auto* pen = new HeldPenDevice(held.get());
  device = pen;
  auto work = std::make_unique<CZynBoardWorkETPD>(Env());
  ASSERT_TRUE(work->Init(pen));
  ASSERT_TRUE(work->Command(1, 4));
  const int targets[3][2] = {{1000, 1000}, {1000, 15000}, {15000, 1000}};
  for (const auto& t : targets) {
    for (int i = 0; i < 12; ++i) Feed(*work, FakeDevice::EtpdAt(0xEE, 0x81, t[0], t[1]));
    Feed(*work, FakeDevice::EtpdAt(0xEE, 0x83, t[0], t[1]));
  }
  pen->report = FakeDevice::EtpdAt(0xEE, 0x81, 15000, 15000);
  std::atomic<int64_t> endedAt{0};  // the clock at the first read after the run ended
  pen->onRead = [&] {
    if (endedAt == 0 && work->OrientMode() == 0) endedAt = held->NowMicros();
  };
  pen->held = true;
  ASSERT_TRUE(work->Run());
  ASSERT_TRUE(held->AwaitHeld()) << "the run's end did not pause";
  ASSERT_EQ(4, app.Count("notify fin"));
  const int64_t stored = held->NowMicros();

  // In the pause: the side-key reload takes the report lock, and goes through at once.
  for (int i = 0; i < 3; ++i) {
    auto call = std::async(std::launch::async, [&] { work->Command(3, 0); });
    EXPECT_EQ(std::future_status::ready, call.wait_for(std::chrono::seconds(5)))
        << "a main-thread call waited for the run's end";
  }
  EXPECT_EQ(1, work->OrientMode());  // the pen is still down: the run is not over yet
  EXPECT_EQ(0, CountOf("down1"));
  held->Release();

  // The drain is bounded: the run ends although the pen never leaves. Main-thread calls keep
  // going through meanwhile.
  for (int i = 0; i < 2000 && work->OrientMode() != 0; ++i) {
    auto call = std::async(std::launch::async, [&] { work->Command(3, 0); });
    EXPECT_EQ(std::future_status::ready, call.wait_for(std::chrono::seconds(5)));
    usleep(2000);
  }
  for (int i = 0; i < 1000 && endedAt == 0; ++i) usleep(2000);
  pen->held = false;
  work->StopAndJoin();
  EXPECT_EQ(0, work->OrientMode());
  ASSERT_NE(0, endedAt.load());
  const int64_t endedMs = (endedAt - stored) / 1000;
  const int limitMs = CZynBoardWorkBase::kOrientPauseMs + CZynBoardWorkBase::kOrientDrainLimitMs;
  EXPECT_GE(endedMs, limitMs);
  EXPECT_LT(endedMs, limitMs + 500);
}

// A board that identified as the given style code.
class StyledDevice : public FakeDevice {
 public:
  explicit StyledDevice(int style) { m_nStyle = style; }
};

// An ET report (style 0): 12-bit coordinates, six bits per byte.
std::vector<unsigned char> EtAt(unsigned char status, int x, int y) {
  return FakeDevice::Report(0xEE, status, (x >> 6) & 0x3F, x & 0x3F, (y >> 6) & 0x3F, y & 0x3F);
}

// An ET board (style 0, 12-bit) shares the ETPD boards' section and its calibration record. With
// the shipped file, and with a record an ETPD board stored in a calibration run on the same
// configuration, the ET board's corners reach the screen's corners.
TEST_F(EtpdTest, EtBoardMapsOntoTheWholeScreenWithTheSectionsRecord) {
  const struct {
    const char* name;
    bool etpdRun;
  } cases[] = {{"shipped file", false}, {"record of an ETPD calibration run", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config = dir.Write("Config/config.xml", ReadFileText(BOARD_DEFAULT_CONFIG));
    if (c.etpdRun) {
      SetConfig("ZynBoardWorkETPD", "Constants", "ORIENT_RECV_DATA_SIZE", "3");
      auto etpd = Make();  // style 20
      ASSERT_TRUE(etpd->Command(1, 4));
      const int targets[4][2] = {{655, 655}, {655, 15728}, {15728, 655}, {15728, 15728}};
      for (const auto& t : targets) {
        for (int i = 0; i < 12; ++i) Feed(*etpd, FakeDevice::EtpdAt(0xEE, 0x81, t[0], t[1]));
        device->Push(FakeDevice::EtpdAt(0xEE, 0x83, t[0], t[1]));
        for (int i = 0; i < 100 && etpd->OrientFinishing(); ++i) etpd->ReadOnce();
        etpd->ReadOnce();
      }
      ASSERT_EQ(0, etpd->OrientMode());
      CConfigXML cfg;
      ASSERT_TRUE(cfg.Open(config.c_str()));
      RealPair dots[4];
      ASSERT_TRUE(cfg.GetRealPairs("ZynBoardWorkETPD", "coordinate", "dot", 4, dots));
      ASSERT_DOUBLE_EQ(15728, dots[3].x);  // the run stored its record
    }
    auto* et = new StyledDevice(0);
    device = et;
    CZynBoardWorkET work(Env());
    ASSERT_TRUE(work.Init(et));
    const struct {
      int rawX, rawY;
      int x, y;
    } corners[] = {{0, 0, 0, 0}, {4095, 0, 1919, 0}, {0, 4095, 0, 1079}, {4095, 4095, 1919, 1079}};
    for (const auto& k : corners) {
      {
        std::lock_guard<std::mutex> lock(pointerLock);
        pointer.clear();
      }
      Feed(work, EtAt(0x51, k.rawX, k.rawY));
      Feed(work, EtAt(0x61, k.rawX, k.rawY));
      std::lock_guard<std::mutex> lock(pointerLock);
      auto down = std::find(pointer.begin(), pointer.end(), "down1");
      ASSERT_NE(pointer.end(), down) << k.rawX << "," << k.rawY;
      auto move = std::find_if(std::make_reverse_iterator(down), pointer.rend(),
                               [](const std::string& e) { return e.rfind("move ", 0) == 0; });
      ASSERT_NE(pointer.rend(), move);
      EXPECT_EQ("move " + std::to_string(k.x) + " " + std::to_string(k.y), *move)
          << "raw " << k.rawX << "," << k.rawY;
    }
  }
}

TEST_F(EtpdTest, InitPublishesTheStyleAndDestructionClearsIt) {
  {
    auto work = Make(true);
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(config.c_str()));
    std::string type, path;
    cfg.GetString("Global", "CurrentRun", "TYPE", type);
    cfg.GetString("Global", "Device", "path", path);
    int hand = 0;
    cfg.GetInt("ZynBoardWorkETPD", "Flag", "Is_Had_Hand", hand, 0);
    EXPECT_EQ("ZynBoardWorkETPD", type);
    EXPECT_EQ("/sys/fake/1-1:1.0", path);
    EXPECT_EQ(1, hand);
  }
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(config.c_str()));
  std::string type = "x";
  cfg.GetString("Global", "CurrentRun", "TYPE", type);
  EXPECT_EQ("", type);
}

}  // namespace
