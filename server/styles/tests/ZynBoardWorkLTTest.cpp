// The camera board style (14, 15): 24-byte reports through a fake camera device, pointer output
// recorded. The board is calibrated with 9 points on board = (1.5 x + 100, 2 y + 50) of the
// 1920 x 1080 screen, so every screen position below has an exact board position.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "ConversionATF.h"
#include "StyleFixture.h"
#include "ZynBoardWorkLT.h"

namespace {

using LT = CZynBoardWorkLT;

// A camera device: reports from the script, the scan windows it was handed recorded. With a
// held report and the script empty, it behaves as a camera does for a pen held still: that
// report once per frame period, and a read between frames waits (up to 10 ms) and comes back
// empty. A scripted read that finds nothing spends its read wait on the virtual clock (10 ms
// when it has no limit, standing for a wake-up without a report); the waits asked are recorded.
class FakeCamera : public FakeDevice {
 public:
  FakeCamera() : FakeDevice(false, "/dev/video7") {
    m_nStyle = 14;
    m_nKind = 3;
  }
  int ReadReport(unsigned char* buffer, int length) override {
    bool scripted = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      scripted = !reads.empty() || held.empty();
    }
    const int wait = ReadWait();
    {
      std::lock_guard<std::mutex> lock(mutex);
      readWaits.push_back(wait);
    }
    if (scripted) {
      const int n = FakeDevice::ReadReport(buffer, length);
      if (n != length && clock) clock->Advance(int64_t{wait < 0 ? 10 : std::min(wait, 10)} * 1000);
      return n;
    }
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (now < nextFrame) {
      std::this_thread::sleep_until(std::min(nextFrame, now + std::chrono::milliseconds(10)));
      if (Clock::now() < nextFrame) return 0;
    }
    nextFrame = std::max(nextFrame + framePeriod, Clock::now());
    std::lock_guard<std::mutex> lock(mutex);
    std::copy(held.begin(), held.begin() + std::min<int>(length, static_cast<int>(held.size())), buffer);
    ++heldReads;
    return static_cast<int>(held.size());
  }
  // Reads come from the work thread of the test only.
  void Hold(const std::vector<unsigned char>& report) {
    std::lock_guard<std::mutex> lock(mutex);
    held = report;
    heldReads = 0;
  }
  int HeldReads() {
    std::lock_guard<std::mutex> lock(mutex);
    return heldReads;
  }
  std::vector<unsigned char> held;
  int heldReads = 0;
  CVirtualClock* clock = nullptr;
  std::vector<int> readWaits;
  std::chrono::milliseconds framePeriod{33};
  std::chrono::steady_clock::time_point nextFrame{};
  void SetScanWindow(uint64_t first, uint64_t second) override {
    std::lock_guard<std::mutex> lock(mutex);
    windows.emplace_back(first, second);
  }
  std::vector<std::pair<uint64_t, uint64_t>> windows;
};

struct Pt {
  int x, y;  // screen pixels
};

int BoardX(int sx) { return 100 + sx * 3 / 2; }
int BoardY(int sy) { return 50 + 2 * sy; }

std::vector<unsigned char> Report(Pt p1, int s1, Pt p2 = {0, 0}, int s2 = 0) {
  LtReport r;
  r.x1 = BoardX(p1.x);
  r.y1 = BoardY(p1.y);
  r.status1 = s1;
  r.x2 = BoardX(p2.x);
  r.y2 = BoardY(p2.y);
  r.status2 = s2;
  if (s1 == 0) r.x1 = r.y1 = 0;
  if (s2 == 0) r.x2 = r.y2 = 0;
  std::vector<unsigned char> out(LtReport::kLength);
  LT::Encode(r, out.data());
  return out;
}

std::vector<unsigned char> Key(int status) {
  LtReport r;
  r.status1 = r.status2 = status;
  std::vector<unsigned char> out(LtReport::kLength);
  LT::Encode(r, out.data());
  return out;
}

uint64_t Packed(int a, int b) { return (static_cast<uint64_t>(a) << 32) | static_cast<uint64_t>(b); }

// "move X Y" / "dual C X Y" lines parsed.
struct Move {
  int x, y;
};

class LtTest : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    const int xs[3] = {76, 960, 1843}, ys[3] = {43, 540, 1036};
    SetConfig("ZynBoardWorkLT", "coordinate", "dotNum", "9");
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        SetConfig("ZynBoardWorkLT", "coordinate", ("dot" + std::to_string(i * 3 + j)).c_str(),
                  "(" + std::to_string(BoardX(0) + xs[i] * 1.5) + "," +
                      std::to_string(BoardY(ys[j])) + ")");
  }

  std::unique_ptr<Exposed<LT>> MakeLt() {
    camera = new FakeCamera;
    camera->clock = clock.get();
    device = camera;
    auto work = std::make_unique<Exposed<LT>>(Env());
    EXPECT_TRUE(work->Init(camera));
    return work;
  }

  // Soft key i at screen (1900, 40 + 36 i): the size derived from the spacing is 20.
  void SoftKeysInAColumn() {
    for (int i = 0; i < 28; ++i)
      SetConfig("ZynBoardWorkLT", "HOTKEY", ("key" + std::to_string(i)).c_str(),
                "(1900.000000," + std::to_string(40 + 36 * i) + ".000000)");
    SetConfig("ZynBoardWorkLT", "Flag", "Enable_Soft_Sidekey", "1");
  }

  std::vector<Move> Moves() {
    std::vector<Move> out;
    for (const std::string& s : Pointer()) {
      Move m;
      if (sscanf(s.c_str(), "move %d %d", &m.x, &m.y) == 2) out.push_back(m);
    }
    return out;
  }
  // Positions of the second user's pointer (down and move records).
  std::vector<Move> DualMoves() {
    std::vector<Move> out;
    for (const std::string& s : app.Calls()) {
      Move m;
      int code = 0;
      if (sscanf(s.c_str(), "dual %d %d %d", &code, &m.x, &m.y) == 3 && code == 1) out.push_back(m);
    }
    return out;
  }

  FakeCamera* camera = nullptr;
};

TEST_F(LtTest, SingleModeFollowsTouchesAndTheirMidpoint) {
  const struct Case {
    const char* name;
    std::vector<std::vector<unsigned char>> reports;
    bool moved;  // the last move at (x, y)
    Pt at;
    int downs, ups;
  } cases[] = {
      {"both touching: their midpoint", {Report({400, 300}, 1, {800, 500}, 1)}, true, {600, 400}, 1, 0},
      {"only point 2", {Report({0, 0}, 0, {1200, 700}, 1)}, true, {1200, 700}, 1, 0},
      {"point 2 just ended: point 1 alone", {Report({300, 200}, 1, {900, 900}, 2)}, true, {300, 200}, 1, 0},
      {"off the screen: nothing", {Report({-40, 300}, 1)}, false, {0, 0}, 0, 0},
      {"touch, then nothing touching", {Report({500, 500}, 1), Report({0, 0}, 0)}, true, {500, 500}, 1, 1},
      {"touch, then its end", {Report({500, 500}, 1), Report({500, 500}, 2)}, true, {500, 500}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearPointer();
    auto lt = MakeLt();
    for (const auto& r : c.reports) Feed(*lt, r);
    std::vector<Move> moves = Moves();
    ASSERT_EQ(c.moved, !moves.empty());
    if (c.moved) {
      EXPECT_NEAR(c.at.x, moves.back().x, 1);
      EXPECT_NEAR(c.at.y, moves.back().y, 1);
    }
    EXPECT_EQ(c.downs, CountOf("down1"));
    EXPECT_EQ(c.ups, CountOf("up1"));
  }
}

struct KeyCase {
  const char* name;
  int status;
  bool whiteboard;
  bool answersInFrame;
  int clicks;
  std::vector<std::string> sent;
};

TEST_F(LtTest, PenKeysAskARunningWhiteboardAndActOncePerPress) {
  const KeyCase cases[] = {
      {"front, no whiteboard", 8, false, false, 1, {"send elfc"}},
      {"front, whiteboard, no answer", 8, true, false, 1, {"send elfc", "send bard"}},
      {"front, whiteboard answers InBoardFrm", 8, true, true, 0, {"send elfc", "send bard"}},
      {"back, no whiteboard", 9, false, false, 0, {"send elbc"}},
      {"back, whiteboard", 9, true, false, 0, {"send bard", "send elbc"}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    ClearPointer();
    auto lt = MakeLt();
    g_bWhiteboardStarted = c.whiteboard;
    g_bInBoardFrame = true;  // left over from an earlier key: the key clears it first
    app.onSend = [&c](const std::string& text) {
      if (text == "bard" && c.answersInFrame) g_bInBoardFrame = true;
    };
    Feed(*lt, Report({700, 600}, 1));
    Feed(*lt, Report({0, 0}, 0));
    ClearPointer();
    Feed(*lt, Key(c.status));
    Feed(*lt, Key(c.status));  // the same press seen again
    EXPECT_EQ(c.clicks, CountOf("down1"));
    if (c.clicks) {
      EXPECT_EQ((std::vector<std::string>{"down1", "up1"}), Pointer());
    }
    EXPECT_EQ(c.sent, AppCalls("send"));
    // The next press counts once T has been released.
    Feed(*lt, Report({0, 0}, 0));
    Feed(*lt, Key(c.status));
    EXPECT_EQ(2 * c.clicks, CountOf("down1"));
    app.onSend = nullptr;
  }
}

TEST_F(LtTest, FrontKeyClicksWhereTWas) {
  auto lt = MakeLt();
  Feed(*lt, Report({700, 600}, 1));
  Feed(*lt, Report({0, 0}, 0));
  ClearPointer();
  Feed(*lt, Key(8));
  // A click presses and releases without moving: the pointer is still where T left it.
  EXPECT_EQ((std::vector<std::string>{"down1", "up1"}), Pointer());
}

TEST_F(LtTest, DualModeKeepsEachPointerOnItsFinger) {
  auto lt = MakeLt();
  ASSERT_TRUE(lt->Command(8, 7001));
  EXPECT_EQ(1, app.Count("dual connect 7001"));
  // Two fingers appear: T takes the first listed, S the second.
  Feed(*lt, Report({400, 300}, 1, {1400, 310}, 1));
  ASSERT_EQ(1, CountOf("down1"));
  EXPECT_NEAR(400, Moves().back().x, 1);
  ASSERT_FALSE(DualMoves().empty());
  EXPECT_NEAR(1400, DualMoves().back().x, 1);
  // They slide toward each other and cross; the report lists them in a fixed order, so after the
  // crossing point 1 is the finger on the right.
  for (int k = 1; k <= 25; ++k) {
    Pt a{400 + 40 * k, 300}, b{1400 - 40 * k, 310};
    if (a.x < b.x)
      Feed(*lt, Report(a, 1, b, 1));
    else
      Feed(*lt, Report(b, 1, a, 1));
  }
  std::vector<Move> t = Moves(), s = DualMoves();
  ASSERT_GE(t.size(), 20u);
  ASSERT_GE(s.size(), 20u);
  for (size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i].x, t[i - 1].x) << "T, move " << i;
  for (size_t i = 1; i < s.size(); ++i) EXPECT_LT(s[i].x, s[i - 1].x) << "S, move " << i;
  EXPECT_NEAR(300, t.back().y, 1);
  EXPECT_NEAR(310, s.back().y, 1);
  // T's finger (now at x 1400) lifts, S's stays: T is released and stays free.
  const int sTrack = lt->TrackOfS();
  Feed(*lt, Report({400, 310}, 1));
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ(-1, lt->TrackOfT());
  EXPECT_EQ(sTrack, lt->TrackOfS());
  EXPECT_TRUE(AppCalls("dual 2").empty());
  // A new finger is taken by T.
  Feed(*lt, Report({400, 312}, 1, {1000, 800}, 1));
  EXPECT_EQ(2, CountOf("down1"));
  EXPECT_NEAR(1000, Moves().back().x, 1);
  EXPECT_NE(-1, lt->TrackOfT());
  // Leaving dual mode lifts S in the application and closes the connection.
  ASSERT_TRUE(lt->Command(10, 0));
  EXPECT_EQ(1, static_cast<int>(AppCalls("dual 2").size()));
  EXPECT_EQ(1, app.Count("dual close"));
}

TEST_F(LtTest, DualModeIgnoresTouchesWithoutAPosition) {
  auto lt = MakeLt();
  ASSERT_TRUE(lt->Command(8, 7001));
  Feed(*lt, Report({400, 300}, 1));
  ASSERT_EQ(1, CountOf("down1"));
  // The finger slides off the screen: its track ends, T is released.
  Feed(*lt, Report({-60, 300}, 1));
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ(-1, lt->TrackOfT());
}

TEST_F(LtTest, SplitModeDividesTheScreen) {
  const struct Case {
    const char* name;
    std::vector<unsigned char> report;
    int tX;  // T touches here; -1: T does not touch
    int sX;  // S touches here; -1: S does not touch
  } cases[] = {
      {"one touch within 9 px of the split", Report({966, 500}, 1), -1, -1},
      {"one touch left of it", Report({950, 500}, 1), 950, -1},
      {"one touch right of it", Report({970, 500}, 1), -1, 970},
      {"both, T left and S right", Report({500, 500}, 1, {1500, 500}, 1), 500, 1500},
      {"both, listed the other way round", Report({1500, 500}, 1, {500, 500}, 1), 500, 1500},
      {"both on the left: T released", Report({500, 500}, 1, {700, 500}, 1), -1, -1},
      {"only point 2, right of the split", Report({0, 0}, 0, {1600, 400}, 1), -1, 1600},
      {"only point 2, left of the split", Report({0, 0}, 0, {200, 400}, 1), 200, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    ClearPointer();
    auto lt = MakeLt();
    ASSERT_TRUE(lt->Command(9, 7002));
    ASSERT_TRUE(lt->Command(11, 960));
    EXPECT_EQ(960, lt->SplitPosition());
    Feed(*lt, c.report);
    std::vector<Move> t = Moves(), s = DualMoves();
    EXPECT_EQ(c.tX >= 0, !t.empty());
    if (c.tX >= 0 && !t.empty()) {
      EXPECT_NEAR(c.tX, t.back().x, 1);
    }
    EXPECT_EQ(c.sX >= 0, !s.empty());
    if (c.sX >= 0 && !s.empty()) {
      EXPECT_NEAR(c.sX, s.back().x, 1);
    }
  }
}

TEST_F(LtTest, SoftKeysFireOnceAndBelongToAUserByTheirPlaceInSplitMode) {
  SoftKeysInAColumn();
  const struct Case {
    const char* name;
    bool split;
    int key;
    const char* sent;
  } cases[] = {
      {"single, key 20", false, 20, "send rpen"},
      {"split, key 20: the second user's", true, 20, "send #Zyn@Sturpen"},
      {"split, key 6", true, 6, "send rpen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    ClearPointer();
    auto lt = MakeLt();
    if (c.split) {
      ASSERT_TRUE(lt->Command(9, 7002));
    }
    for (int i = 0; i < 3; ++i) Feed(*lt, Report({1902, 40 + 36 * c.key + 4}, 1));
    ASSERT_TRUE(app.sideKeyTimer);
    lt->RunSideKeyPending();
    app.sideKeyTimer = false;
    EXPECT_EQ((std::vector<std::string>{c.sent}), AppCalls("send"));
    EXPECT_TRUE(Pointer().empty());
    EXPECT_TRUE(AppCalls("dual 0").empty());
  }
}

// Runs the finishing steps of a calibration run (a pause, then the pen must be off the board):
// the reports fed during the pause, the lift among them, are read then.
void FinishRun(Exposed<LT>& lt) {
  for (int i = 0; i < 100000 && lt.OrientMode() != 0; ++i) lt.ReadOnce();
}

TEST_F(LtTest, CalibrationLearnsBoardPointsAndHandsTheNewScanWindowOver) {
  SetConfig("ZynBoardWorkLT", "Constants", "ORIENT_RECV_DATA_SIZE", "3");
  auto lt = MakeLt();
  ASSERT_FALSE(camera->windows.empty());  // the calibration's window at the start
  ASSERT_TRUE(lt->Command(1, 9));
  // While learning, the image processing searches the whole frame.
  EXPECT_EQ(Packed(0, 320), camera->windows.back().first);
  EXPECT_EQ(Packed(240, 0), camera->windows.back().second);
  // A new camera position: board = (1.2 x + 300, 1.5 y + 200).
  const int xs[3] = {76, 960, 1843}, ys[3] = {43, 540, 1036};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      LtReport r;
      r.x1 = static_cast<int>(1.2 * xs[i] + 300);
      r.y1 = static_cast<int>(1.5 * ys[j] + 200);
      r.status1 = 1;
      std::vector<unsigned char> touch(LtReport::kLength);
      LT::Encode(r, touch.data());
      for (int k = 0; k < 12; ++k) Feed(*lt, touch);
      Feed(*lt, Report({0, 0}, 0));
    }
  }
  FinishRun(*lt);
  ASSERT_EQ(0, lt->OrientMode());
  EXPECT_EQ(0, CountOf("down1"));
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(config.c_str()));
  RealPair dots[9];
  ASSERT_TRUE(cfg.GetRealPairs("ZynBoardWorkLT", "coordinate", "dot", 9, dots));
  EXPECT_DOUBLE_EQ(2511, dots[8].x);
  cfg.Close();
  // x 391..2511, y 264..1754: the window (18..272, 10..192) goes to the camera.
  EXPECT_EQ(Packed(18, 272), camera->windows.back().first);
  EXPECT_EQ(Packed(192, 10), camera->windows.back().second);
  // The new calibration converts.
  LtReport r;
  r.x1 = static_cast<int>(1.2 * 1000 + 300);
  r.y1 = static_cast<int>(1.5 * 600 + 200);
  r.status1 = 1;
  std::vector<unsigned char> touch(LtReport::kLength);
  LT::Encode(r, touch.data());
  Feed(*lt, touch);
  ASSERT_FALSE(Moves().empty());
  EXPECT_NEAR(1000, Moves().back().x, 1);
  EXPECT_NEAR(600, Moves().back().y, 1);
}

TEST_F(LtTest, SoftKeyLearningStoresScreenPositions) {
  SetConfig("ZynBoardWorkLT", "Constants", "ORIENT_RECV_DATA_SIZE", "3");
  auto lt = MakeLt();
  ASSERT_TRUE(lt->Command(2, 2));
  EXPECT_EQ(Packed(0, 320), camera->windows.back().first);
  const Pt keys[2] = {{1900, 40}, {1900, 76}};
  for (const Pt& k : keys) {
    for (int i = 0; i < 12; ++i) Feed(*lt, Report(k, 1));
    Feed(*lt, Report({0, 0}, 0));
  }
  FinishRun(*lt);
  ASSERT_EQ(0, lt->OrientMode());
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(config.c_str()));
  RealPair learned[2];
  ASSERT_TRUE(cfg.GetRealPairs("ZynBoardWorkLT", "HOTKEY", "key", 2, learned));
  EXPECT_NEAR(1900, learned[1].x, 1);
  EXPECT_NEAR(76, learned[1].y, 1);
  // Back to the calibration's window: x 214..2864 and y 136..2122 with their margins.
  EXPECT_EQ(Packed(0, 313), camera->windows.back().first);
  EXPECT_EQ(Packed(234, 0), camera->windows.back().second);
}

// The last target's pen stays on the board after the run's pause: the camera reports it every
// frame (30 a second, so most reads find nothing yet). The run ends, and the new calibration
// applies, only with the report of a frame without the pen; nothing is drawn meanwhile.
TEST_F(LtTest, ACalibrationRunEndsOnlyWhenAFrameShowsThePenLifted) {
  SetConfig("ZynBoardWorkLT", "Constants", "ORIENT_RECV_DATA_SIZE", "3");
  auto lt = MakeLt();
  ASSERT_TRUE(lt->Command(1, 4));
  const Pt targets[4] = {{76, 43}, {76, 1036}, {1843, 43}, {1843, 1036}};
  for (int t = 0; t < 4; ++t) {
    for (int k = 0; k < 12 && !lt->OrientFinishing(); ++k) Feed(*lt, Report(targets[t], 1));
    if (t < 3) Feed(*lt, Report({0, 0}, 0));
  }
  ASSERT_TRUE(lt->OrientFinishing());
  const size_t windows = camera->windows.size();
  camera->Hold(Report(targets[3], 1));
  // The pause (1 s) reads nothing; then 1.5 s of frames with the pen still down.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  while (camera->HeldReads() < 45 && lt->OrientMode() != 0 && std::chrono::steady_clock::now() < deadline)
    lt->ReadOnce();
  EXPECT_GE(camera->HeldReads(), 45);
  EXPECT_EQ(1, lt->OrientMode()) << "the run ended with the pen on the last target";
  EXPECT_EQ(windows, camera->windows.size()) << "the new calibration applied with the pen down";
  camera->Hold(Report(targets[3], 2));
  const auto lifted = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (lt->OrientMode() != 0 && std::chrono::steady_clock::now() < lifted) lt->ReadOnce();
  EXPECT_EQ(0, lt->OrientMode());
  EXPECT_EQ(0, CountOf("down1"));
  // Applied: the new calibration's scan window went to the camera.
  EXPECT_EQ(windows + 1, camera->windows.size());
}

TEST_F(LtTest, Commands) {
  auto lt = MakeLt();
  const size_t windows = camera->windows.size();
  const struct Case {
    int number, value;
    bool result;
  } cases[] = {{0, 5, true}, {3, 0, true},  {4, 0, true},  {5, 0, false}, {6, 1, false},
               {7, 2, false}, {11, 1200, true}, {12, 3, false}, {13, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(c.result, lt->Command(c.number, c.value)) << c.number;
  EXPECT_EQ(windows, camera->windows.size());  // (0, 5) changes nothing
  EXPECT_EQ(1200, lt->SplitPosition());
  EXPECT_TRUE(lt->Command(0, 0));
  EXPECT_EQ(windows + 1, camera->windows.size());  // leaving calibration hands the window over
  EXPECT_TRUE(lt->Command(10, 0));
  EXPECT_EQ(-1, lt->SplitPosition());
  EXPECT_FALSE(lt->Command(1, 7));  // not a grid
  EXPECT_EQ(0, lt->OrientMode());
}

TEST_F(LtTest, PenTrayNames) {
  const struct Case {
    const char* isDefault;
    const char* front;
    const char* back;
    const char* frontCode;
    const char* backCode;
  } cases[] = {
      {"1", "3", "4", "elfc", "elbc"},
      {"0", "3", "4", "next", "moue"},
      {"0", "3", "11", "elfc", "elbc"},  // out of the table: the previous names stay
      {"2", "0", "1", "elfc", "elbc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.isDefault) + " " + c.front + " " + c.back);
    SetConfig("ZynBoardWorkLT", "ETPANSET", "Is_Default", "1");
    auto lt = MakeLt();
    SetConfig("ZynBoardWorkLT", "ETPANSET", "Is_Default", c.isDefault);
    SetConfig("ZynBoardWorkLT", "ETPANSET", "FRONT", c.front);
    SetConfig("ZynBoardWorkLT", "ETPANSET", "BACK", c.back);
    ASSERT_TRUE(lt->Command(4, 0));
    EXPECT_EQ(c.frontCode, lt->FrontCode());
    EXPECT_EQ(c.backCode, lt->BackCode());
  }
}

TEST_F(LtTest, CameraSilenceReleasesAPressedPointer) {
  auto lt = MakeLt();
  Feed(*lt, Report({500, 500}, 1));
  ASSERT_EQ(1, CountOf("down1"));
  const int64_t start = clock->NowMicros();
  lt->ReadOnce();
  EXPECT_EQ(0, CountOf("up1"));  // a gap between frames is no silence
  while (clock->NowMicros() - start < (LT::kSilenceReleaseMs - 10) * 1000) lt->ReadOnce();
  EXPECT_EQ(0, CountOf("up1"));
  while (clock->NowMicros() - start < (LT::kSilenceReleaseMs + 10) * 1000) lt->ReadOnce();
  EXPECT_EQ(1, CountOf("up1"));
}

// A camera that sees nothing queues nothing, and the loop's read then waits without a limit (the
// thread sleeps until a report or its stop request); while a pointer is pressed the read waits
// only for what is left of the silence that releases it.
TEST_F(LtTest, ReadsWaitWithoutALimitUnlessAPointerIsPressed) {
  auto lt = MakeLt();
  auto lastWait = [&] {
    std::lock_guard<std::mutex> lock(camera->mutex);
    return camera->readWaits.empty() ? -2 : camera->readWaits.back();
  };
  lt->ReadOnce();
  EXPECT_EQ(lastWait(), -1);
  Feed(*lt, Report({500, 500}, 1));
  ASSERT_EQ(1, CountOf("down1"));
  clock->Advance(300 * 1000);
  lt->ReadOnce();
  EXPECT_EQ(lastWait(), LT::kSilenceReleaseMs - 300);
  Feed(*lt, Report({500, 500}, 2));
  ASSERT_EQ(1, CountOf("up1"));
  lt->ReadOnce();
  EXPECT_EQ(lastWait(), -1);
}

// A touch that slid onto a soft key and is lifted there releases its pointer; in the two-user
// modes a key touched by one user takes that touch only, and the other user's movement and lift
// go on to the pointers.
TEST_F(LtTest, SoftKeyTakesOnlyItsOwnTouch) {
  SoftKeysInAColumn();
  const Pt key5{1902, 40 + 36 * 5 + 4}, key20{1902, 40 + 36 * 20 + 4};
  {
    SCOPED_TRACE("single: a lift on the key");
    auto lt = MakeLt();
    Feed(*lt, Report({1700, 400}, 1));
    ASSERT_EQ(1, CountOf("down1"));
    Feed(*lt, Report(key5, 1));
    Feed(*lt, Report(key5, 2));
    EXPECT_EQ(1, CountOf("up1")) << "the pointer stayed pressed after the lift on the key";
  }
  const struct Case {
    const char* name;
    int command;
    Pt key;
  } cases[] = {{"dual", 8, key5}, {"split", 9, key20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearPointer();
    app.Clear();
    auto lt = MakeLt();
    ASSERT_TRUE(lt->Command(c.command, 7003));
    ASSERT_TRUE(lt->Command(11, 960));
    // One user holds the key; the other draws on the left and lifts there.
    Feed(*lt, Report(c.key, 1, {500, 500}, 1));
    Feed(*lt, Report(c.key, 1, {520, 510}, 1));
    ASSERT_EQ(1, CountOf("down1")) << "the key swallowed the other user's touch" << testing::PrintToString(Pointer());
    ASSERT_FALSE(Moves().empty());
    // Toward the new position (dual mode smooths the path).
    EXPECT_GT(Moves().back().x, 500);
    EXPECT_GT(Moves().back().y, 500);
    Feed(*lt, Report(c.key, 1, {520, 510}, 2));
    EXPECT_EQ(1, CountOf("up1")) << "the key swallowed the other user's lift";
    // The key fired once, for the user it belongs to.
    ASSERT_TRUE(app.sideKeyTimer);
    lt->RunSideKeyPending();
    app.sideKeyTimer = false;
    EXPECT_EQ(1u, AppCalls("send").size()) << testing::PrintToString(AppCalls("send"));
  }
}

// The silence rule reads the pointer flags that the main thread writes (the work timer's release,
// leaving the two-user modes) while the loop runs: under the same lock, so that ThreadSanitizer
// finds no race, and a pointer released meanwhile is not released twice.
TEST_F(LtTest, SilenceRuleAndMainThreadReleasesShareTheFlags) {
  auto lt = MakeLt();
  ASSERT_TRUE(lt->Command(9, 7004));
  Feed(*lt, Report({300, 300}, 1, {1600, 300}, 1));
  ASSERT_EQ(1, CountOf("down1"));
  ASSERT_EQ(1u, AppCalls("dual 0").size());
  const int64_t start = clock->NowMicros();
  ASSERT_TRUE(lt->Run());
  lt->OnWorkTimer();         // releases T on the main thread
  ASSERT_TRUE(lt->Command(10, 0));  // releases S on the main thread
  // The loop keeps reading silence past the silence limit.
  for (int i = 0; i < 5000 && clock->NowMicros() - start < 3 * LT::kSilenceReleaseMs * 1000; ++i)
    usleep(1000);
  lt->StopAndJoin();
  EXPECT_GE(clock->NowMicros() - start, 3 * LT::kSilenceReleaseMs * 1000) << "the loop stalled";
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ(1u, AppCalls("dual 2").size());
}

}  // namespace
