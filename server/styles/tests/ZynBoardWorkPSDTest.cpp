// The PSD two-pen board (style 4) through its own read loop, stepped report by report.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "StyleFixture.h"
#include "ZynBoardWorkPSD.h"

namespace {

constexpr unsigned char kPen1 = 0xAA;  // this board's first pen
constexpr unsigned char kPen2 = 0xEE;

std::vector<unsigned char> PsdAt(unsigned char header, unsigned char status, int x, int y) {
  return FakeDevice::Report(header, status, (y >> 6) & 0x3F, y & 0x3F, (x >> 6) & 0x3F, x & 0x3F);
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

class PsdTest : public StyleTest {
 protected:
  // Soft key i at (2000, 100 + 140 i): the size this board derives from the spacing is 77.
  void SoftKeysInAColumn() {
    for (int i = 0; i < 28; ++i)
      SetConfig("ZynBoardWorkPSD", "HOTKEY", ("key" + std::to_string(i)).c_str(),
                "(2000.000000," + std::to_string(100 + 140 * i) + ".000000)");
    SetConfig("ZynBoardWorkPSD", "Flag", "Enable_Soft_Sidekey", "1");
  }
};

TEST_F(PsdTest, HeaderTellsThePensApart) {
  auto psd = Make<CZynBoardWorkPSD>();
  struct Case {
    unsigned char header, status;
    int type;
  } cases[] = {{kPen1, 0x51, 0}, {kPen2, 0x51, 1}, {kPen1, 0x61, 2}, {kPen2, 0x61, 3},
               {kPen1, 0x50, 6}, {kPen2, 0x50, 7}, {kPen1, 0x62, 8}, {kPen2, 0x62, 9},
               {kPen1, 0x81, 10}, {kPen2, 0xB9, 10}};
  for (const Case& c : cases) {
    psd->Load(FakeDevice::Report(c.header, c.status));
    EXPECT_EQ(c.type, psd->GetDataType()) << std::hex << int(c.header) << " " << int(c.status);
  }
}

// Both ranges of frame-key codes run the same actions, from either pen's header.
TEST_F(PsdTest, FrameKeysOfBothRanges) {
  const struct {
    unsigned char header, code;
    const char* sent;
  } cases[] = {{kPen1, 0xA9, "send anew"}, {kPen2, 0xB9, "send anew"}, {kPen1, 0xC6, "send bpen"},
               {kPen1, 0xE6, "send bpen"}, {kPen2, 0xBE, "send cusp"}, {kPen1, 0xB1, "post 0"}};
  for (const auto& c : cases) {
    app.Clear();
    auto psd = Make<CZynBoardWorkPSD>();
    Feed(*psd, FakeDevice::Report(c.header, c.code));
    ASSERT_TRUE(app.sideKeyTimer) << std::hex << int(c.code);
    psd->RunSideKeyPending();
    app.sideKeyTimer = false;
    EXPECT_EQ(1, app.Count(c.sent)) << std::hex << int(c.code);
  }
  // Without frame keys on the board the codes do nothing.
  app.Clear();
  auto psd = Make<CZynBoardWorkPSD>(false);
  Feed(*psd, FakeDevice::Report(kPen1, 0xA9));
  EXPECT_FALSE(app.sideKeyTimer);
  EXPECT_TRUE(app.Calls().empty());
}

TEST_F(PsdTest, ContactSizeIsSixteenBits) {
  auto psd = Make<CZynBoardWorkPSD>();
  ASSERT_TRUE(psd->Command(6, 1));
  Feed(*psd, FakeDevice::Report(kPen2, 0x50, 0, 0x01, 0x2C));
  EXPECT_EQ((std::vector<std::string>{"notify 300"}), app.Calls());
}

// 0x62 contacts keep restarting the 100 ms work timer; lifts are ignored until it expires.
TEST_F(PsdTest, TimedContactIsLiftedByTheWorkTimer) {
  auto psd = Make<CZynBoardWorkPSD>();
  Feed(*psd, PsdAt(kPen1, 0x62, 1000, 1000));
  Feed(*psd, PsdAt(kPen1, 0x62, 1100, 1000));
  Feed(*psd, PsdAt(kPen2, 0x62, 1200, 1000));
  EXPECT_EQ(3, app.Count("post 2"));
  EXPECT_EQ(2, app.Count("stop timer " + std::to_string(kWorkTimerId)));
  Feed(*psd, PsdAt(kPen1, 0x61, 1200, 1000));
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(0, CountOf("up1"));
  // An expiry that raced with the contact just handled (which restarted the timer) does nothing.
  psd->OnWorkTimer();
  EXPECT_EQ(0, CountOf("up1"));
  clock->Advance(110000);
  int moves = MovesOf();
  psd->OnWorkTimer();
  EXPECT_EQ(1, CountOf("up1"));
  // The smoothed pointer first catches up with the pen, then the release, then the move.
  EXPECT_EQ(moves + 2, MovesOf()) << "the lift reaches the pen, and the time-out moves the pointer after it";
  // Lifts stay ignored until a 0x51 contact; that contact stops a pending timer and its lift
  // releases at once.
  ClearPointer();
  Feed(*psd, PsdAt(kPen1, 0x61, 1200, 1000));
  EXPECT_TRUE(Pointer().empty());
  app.Clear();
  app.workTimer = true;
  Feed(*psd, PsdAt(kPen1, 0x51, 2000, 2000));
  EXPECT_EQ(1, app.Count("stop timer " + std::to_string(kWorkTimerId)));
  Feed(*psd, PsdAt(kPen1, 0x61, 2000, 2000));
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ(0, app.Count("post 2"));
}

TEST_F(PsdTest, DualSplitSendsTheSecondPenToTheWhiteboard) {
  auto psd = Make<CZynBoardWorkPSD>();
  EXPECT_FALSE(psd->Command(8, 5000)) << "this board has no dual mode but dual split";
  EXPECT_TRUE(device->writes.empty());
  ASSERT_TRUE(psd->Command(9, 5001));
  EXPECT_EQ(1, app.Count("dual connect 5001"));
  ASSERT_EQ(1u, device->writes.size());
  EXPECT_EQ(std::vector<unsigned char>({0xDE, 0, 0, 0, 0, 0, 0, 0xDE}), device->writes[0]);
  Feed(*psd, PsdAt(kPen2, 0x51, 2048, 2048));
  Feed(*psd, PsdAt(kPen2, 0x62, 2048, 2048));
  Feed(*psd, PsdAt(kPen2, 0x61, 2048, 2048));
  EXPECT_TRUE(Pointer().empty()) << "the second pen moved the system pointer";
  std::vector<std::string> dual;  // the records, in order
  for (const std::string& c : app.Calls())
    if (StartsWith(c, "dual ") && c.size() > 5 && isdigit(static_cast<unsigned char>(c[5]))) dual.push_back(c);
  ASSERT_GE(dual.size(), 4u);
  EXPECT_EQ("dual 1 960 540", dual[0]);
  EXPECT_EQ("dual 0 960 540", dual[1]);
  EXPECT_TRUE(StartsWith(dual.back(), "dual 2 "));
  Feed(*psd, PsdAt(kPen1, 0x51, 2048, 2048));
  Feed(*psd, PsdAt(kPen1, 0x61, 2048, 2048));
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(1, CountOf("up1"));
  // The first pen's 0x62 contacts are lifted by the time-out in dual split as well.
  app.Clear();
  Feed(*psd, PsdAt(kPen1, 0x62, 2048, 2048));
  Feed(*psd, PsdAt(kPen1, 0x62, 2100, 2048));
  EXPECT_EQ(2, app.Count("post 2"));
  clock->Advance(110000);
  psd->OnWorkTimer();
  EXPECT_EQ(2, CountOf("up1"));
  EXPECT_TRUE(AppCalls("dual ").empty()) << "the second user's pointer was touched";
  ASSERT_TRUE(psd->Command(10, 0));
  EXPECT_EQ(1, app.Count("dual close"));
  EXPECT_EQ(std::vector<unsigned char>({0xDF, 0, 0, 0, 0, 0, 0, 0xDF}), device->writes.back());
  EXPECT_FALSE(psd->DualSplit());
  // Back in single-pointer mode both pens drive the system pointer.
  Feed(*psd, PsdAt(kPen2, 0x51, 2048, 2048));
  EXPECT_EQ(3, CountOf("down1"));
}

// Dual split: the board ends the second pen's 0x62 contacts with no lift report either. The
// time-out lifts the second user's pointer, and only the pens whose contact it ends: a 0x51
// stroke of the first pen meanwhile neither cancels it nor is cut by it.
TEST_F(PsdTest, LiftTimeOutLiftsTheSecondUsersTimedContact) {
  auto psd = Make<CZynBoardWorkPSD>(false);
  ASSERT_TRUE(psd->Command(9, 5000));
  Feed(*psd, PsdAt(kPen1, 0x51, 3000, 3000));
  Feed(*psd, PsdAt(kPen2, 0x62, 3500, 3500));
  Feed(*psd, PsdAt(kPen2, 0x62, 3510, 3500));
  Feed(*psd, PsdAt(kPen1, 0x51, 3010, 3000));
  EXPECT_EQ(2, app.Count("post 2"));
  EXPECT_TRUE(app.workTimer) << "the first pen's 0x51 contact cancelled the second pen's time-out";
  EXPECT_TRUE(AppCalls("dual 2").empty());
  clock->Advance(110000);
  psd->OnWorkTimer();
  EXPECT_EQ(1u, AppCalls("dual 2").size()) << "the second user's pointer stayed down";
  EXPECT_EQ(0, CountOf("up1")) << "the time-out cut the first pen's 0x51 stroke";
  Feed(*psd, PsdAt(kPen1, 0x61, 3010, 3000));
  EXPECT_EQ(1, CountOf("up1"));
  psd->OnWorkTimer();
  EXPECT_EQ(1u, AppCalls("dual 2").size());
  EXPECT_EQ(1, CountOf("up1"));
}

// A 0x62 touch on a soft key is ended by the time-out too, which frees the key for the next
// touch, in either mode, without moving the pointer.
TEST_F(PsdTest, LiftTimeOutFreesTheSoftKeyOfATimedTouch) {
  SoftKeysInAColumn();
  const struct {
    const char* name;
    bool split;
    const char* sent;
  } cases[] = {{"single", false, "send rpen"}, {"split", true, "send #Zyn@Sturpen"}};
  const int key = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    ClearPointer();
    auto psd = Make<CZynBoardWorkPSD>(false);
    if (c.split) {
      ASSERT_TRUE(psd->Command(9, 5000));
    }
    for (int touch = 1; touch <= 2; ++touch) {
      for (int i = 0; i < 3; ++i) Feed(*psd, PsdAt(kPen2, 0x62, 2010, 100 + 140 * key + 20));
      ASSERT_TRUE(app.sideKeyTimer) << "touch " << touch << " was swallowed";
      psd->RunSideKeyPending();
      app.sideKeyTimer = false;
      EXPECT_EQ(touch, app.Count(c.sent));
      EXPECT_TRUE(app.workTimer) << "no time-out for a timed touch on a soft key";
      clock->Advance(110000);
      psd->OnWorkTimer();
      app.workTimer = false;
    }
    EXPECT_TRUE(Pointer().empty());
    EXPECT_EQ(c.split ? 1u : 0u, AppCalls("dual ").size()) << "only the dual connect";
  }
}

TEST_F(PsdTest, DualSplitGivesSoftKeysToAUserByTheirPlace) {
  SoftKeysInAColumn();
  struct Case {
    const char* name;
    bool split;
    unsigned char pen;
    int key;
    const char* sent;
  } cases[] = {
      {"single, key 20", false, kPen1, 20, "send rpen"},
      {"split, first pen on key 20", true, kPen1, 20, "send #Zyn@Sturpen"},
      {"split, second pen on key 6", true, kPen2, 6, "send rpen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    ClearPointer();
    auto psd = Make<CZynBoardWorkPSD>(false);
    if (c.split) {
      ASSERT_TRUE(psd->Command(9, 5000));
    }
    for (int i = 0; i < 3; ++i) Feed(*psd, PsdAt(c.pen, 0x51, 2010, 100 + 140 * c.key + 20));
    ASSERT_TRUE(app.sideKeyTimer);
    psd->RunSideKeyPending();
    app.sideKeyTimer = false;
    EXPECT_EQ((std::vector<std::string>{c.sent}), AppCalls("send"));
    EXPECT_TRUE(Pointer().empty());
    EXPECT_TRUE(AppCalls("dual 0").empty());
  }
}

TEST_F(PsdTest, EitherPenFeedsTheCalibrationAndTheLastTouchDrawsNothing) {
  SetConfig("ZynBoardWorkPSD", "Constants", "ORIENT_RECV_DATA_SIZE", "3");
  auto psd = Make<CZynBoardWorkPSD>();
  ASSERT_TRUE(psd->Command(1, 4));
  const int targets[4][2] = {{300, 300}, {300, 3800}, {3800, 300}, {3800, 3800}};
  for (int t = 0; t < 4; ++t) {
    const unsigned char pen = t % 2 ? kPen2 : kPen1;
    const unsigned char status = t < 2 ? 0x62 : 0x51;
    for (int i = 0; i < 12; ++i) Feed(*psd, PsdAt(pen, status, targets[t][0], targets[t][1]));
    if (t < 3) Feed(*psd, PsdAt(pen, 0x61, targets[t][0], targets[t][1]));
  }
  EXPECT_EQ(4, app.Count("notify fin"));
  EXPECT_EQ(1, psd->OrientMode()) << "still waiting for the pen to leave the last target";
  // The pause, then the pointer goes where the pen is.
  for (int i = 0; i < 100 && MovesOf() == 0; ++i) psd->ReadOnce();
  EXPECT_EQ(1, MovesOf());
  Feed(*psd, PsdAt(kPen2, 0x51, 3800, 3800));
  Feed(*psd, PsdAt(kPen2, 0x62, 3800, 3800));
  EXPECT_EQ(1, psd->OrientMode());
  Feed(*psd, PsdAt(kPen2, 0x61, 3800, 3800));
  EXPECT_EQ(0, psd->OrientMode());
  EXPECT_EQ(0, CountOf("down1"));
  EXPECT_EQ(0, app.Count("post 2"));
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(config.c_str()));
  RealPair dots[4];
  ASSERT_TRUE(cfg.GetRealPairs("ZynBoardWorkPSD", "coordinate", "dot", 4, dots));
  EXPECT_DOUBLE_EQ(300, dots[1].x);
  EXPECT_DOUBLE_EQ(3800, dots[1].y);
  // Calibrated on these corners: the middle of them lands in the middle of the screen.
  ClearPointer();
  Feed(*psd, PsdAt(kPen1, 0x51, 2050, 2050));
  std::vector<std::string> seen = Pointer();
  ASSERT_EQ(2u, seen.size());
  int x = 0, y = 0;
  ASSERT_EQ(2, sscanf(seen[0].c_str(), "move %d %d", &x, &y)) << seen[0];
  EXPECT_NEAR(960, x, 1);
  EXPECT_NEAR(540, y, 1);
}

// A board that goes silent in the middle of a stroke must not leave the button pressed.
TEST_F(PsdTest, SilenceMidStrokeIsLostOnceAndReleases) {
  auto psd = Make<CZynBoardWorkPSD>();
  Feed(*psd, PsdAt(kPen1, 0x51, 1000, 1000));
  for (int i = 0; i < 10; ++i) psd->ReadOnce();
  EXPECT_EQ(1, app.Count("link gone"));
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ("up1", Pointer().back());
  // From the fourth failed read on the board is asked to start again.
  EXPECT_EQ(7u, device->writes.size());
  Feed(*psd, PsdAt(kPen1, 0x61, 1000, 1000));
  EXPECT_EQ(1, app.Count("link present"));
}

// Starting the whiteboard application for an eraser-sized contact gives it a second before the
// next report; the main thread is not held up meanwhile.
TEST_F(PsdTest, WhiteboardStartPausesTheLoopNotTheMainThread) {
  SetConfig("ZynBoardWorkPSD", "DriverSet", "GESTURE_T", "1");
  SetConfig("ZynBoardWorkPSD", "DriverSet", "VALUE1_T", "40");
  SetConfig("ZynBoardWorkPSD", "DriverSet", "VALUE2_T", "80");
  {
    SCOPED_TRACE("the pause comes before the next report");
    auto psd = Make<CZynBoardWorkPSD>();
    Feed(*psd, FakeDevice::Report(kPen1, 0x50, 0, 0, 30));
    ASSERT_EQ(1, app.Count("post 0"));
    const int64_t before = clock->NowMicros();
    Feed(*psd, PsdAt(kPen1, 0x51, 1000, 1000));
    EXPECT_EQ(1, CountOf("down1"));
    EXPECT_GE(clock->NowMicros() - before, 1000 * 1000);
    EXPECT_LT(clock->NowMicros() - before, 1100 * 1000);
  }
  {
    SCOPED_TRACE("the main thread meanwhile");
    app.Clear();
    ClearPointer();
    auto held = std::make_shared<HeldPauseClock>(50 * 1000);
    clock = held;
    auto psd = Make<CZynBoardWorkPSD>();
    device->Push(FakeDevice::Report(kPen1, 0x50, 0, 0, 30));
    device->Push(PsdAt(kPen1, 0x51, 1000, 1000));
    ASSERT_TRUE(psd->Run());
    ASSERT_TRUE(held->AwaitHeld()) << "the loop did not pause";
    auto call = std::async(std::launch::async, [&] {
      psd->Command(0, 0);
      psd->OnWorkTimer();
    });
    EXPECT_EQ(std::future_status::ready, call.wait_for(std::chrono::seconds(5)))
        << "a main-thread call waited for the pause";
    EXPECT_EQ(0, CountOf("down1")) << "the report came before the pause ended";
    held->Release();
    call.wait();
    for (int i = 0; i < 1000 && CountOf("down1") == 0; ++i) usleep(5000);
    psd->StopAndJoin();
    EXPECT_EQ(1, CountOf("down1"));
  }
}

// Leaving dual split with the second pen held (a 0x62 contact, which no lift report ends): its
// pointer is released in the application before the connection closes, and no stale time-out
// state lifts the first pen in the middle of its next stroke.
TEST_F(PsdTest, LeavingDualSplitReleasesTheHeldSecondPen) {
  auto psd = Make<CZynBoardWorkPSD>(false);
  ASSERT_TRUE(psd->Command(9, 5000));
  Feed(*psd, PsdAt(kPen2, 0x62, 3500, 3500));
  ASSERT_EQ(1u, AppCalls("dual 0").size());
  ASSERT_TRUE(psd->Command(10, 0));
  std::vector<std::string> ends;
  for (const std::string& c : app.Calls())
    if (StartsWith(c, "dual 2") || c == "dual close") ends.push_back(c);
  ASSERT_EQ(2u, ends.size()) << "the second user's pointer stayed down";
  EXPECT_TRUE(StartsWith(ends[0], "dual 2"));
  EXPECT_EQ("dual close", ends[1]);
  // A stroke of the first pen (0x51 contacts): the lift timer the second pen started is stopped,
  // and were it to expire, it would not cut the stroke.
  Feed(*psd, PsdAt(kPen1, 0x51, 2000, 2000));
  Feed(*psd, PsdAt(kPen1, 0x51, 2010, 2000));
  EXPECT_FALSE(app.workTimer) << "the second pen's time-out is still pending";
  clock->Advance(110000);
  if (app.workTimer) psd->OnWorkTimer();
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(0, CountOf("up1")) << "the first pen was lifted in the middle of its stroke";
  Feed(*psd, PsdAt(kPen1, 0x61, 2010, 2000));
  EXPECT_EQ(1, CountOf("up1"));
}

// Dual split: the time-out ends the second pen's taps (0x62 contacts) where that pen was, even
// when the first pen reported last; a double tap is the second user's, at the second pen.
TEST_F(PsdTest, SecondUsersDoubleTapLandsWhereTheSecondPenWas) {
  auto psd = Make<CZynBoardWorkPSD>(false);
  ASSERT_TRUE(psd->Command(9, 5000));
  for (int tap = 0; tap < 2; ++tap) {
    Feed(*psd, PsdAt(kPen2, 0x62, 3000, 1000));
    Feed(*psd, PsdAt(kPen2, 0x62, 3000, 1000));
    if (tap == 1) Feed(*psd, PsdAt(kPen1, 0x51, 1000, 3000));
    clock->Advance(110000);
    psd->OnWorkTimer();
  }
  const std::vector<std::string> downs = AppCalls("dual 0 ");
  ASSERT_EQ(2u, downs.size());
  EXPECT_EQ(2u, AppCalls("dual 2 ").size());
  const std::string at = downs[0].substr(std::string("dual 0 ").size());
  EXPECT_EQ((std::vector<std::string>{"dual 3 " + at}), AppCalls("dual 3 "));
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(0, CountOf("up1")) << "the time-out cut the first pen's 0x51 stroke";
}

}  // namespace
