/*
 * Drives CSidekeyProcess through key presses, named actions and timer expiries, and checks what it
 * sends to the whiteboard, what it posts to the application and when it right-clicks. A fake
 * application stands in for the real one: a posted 3 marks the side-key timer as running, and a
 * test fires that timer by hand, so a single press, a double press and a late expiry need no real
 * waiting. The application pointer and the board-window flag are globals, so the fixture sets them
 * before each test and resets them after it. A second group of tests writes small XML files to a
 * temporary folder and checks the soft-key positions, hit size and enable flag that loading them
 * gives.
 */
#include "SidekeyProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NullBoardApp.h"
#include "ConfigXML.h"
#include "Globals.h"
#include "TempDir.h"

namespace {

// Records what the side keys ask of the application; the side-key timer is fired by hand.
class FakeApp : public NullBoardApp {
 public:
  // Kind 3 is the request to start the side-key timer. With deferStart it is merely counted, which
  // imitates a request still waiting in the main thread's queue while further presses arrive.
  // Other kinds are recorded and have no effect here.
  void PostAction(int kind) override {
    posts.push_back(kind);
    if (kind == 3) {
      if (deferStart)
        startsQueued++;
      else
        running = true;
    }
  }
  void SendToWhiteboard(const char* text, int length) override { sends.emplace_back(text, length); }
  bool IsWorking() override { return true; }
  int WorkStyleCode() override { return 20; }
  std::string WorkStyleName() override { return "ZynBoardWorkETPD"; }
  bool WorkCommand(int, int) override { return true; }
  bool IsTimerRunning(int id) override {
    // Ids are kept even when they are wrong, so the table test can check afterwards that no timer
    // but the side-key one was touched.
    timerIds.push_back(id);
    return id == kSideKeyTimerId && running;
  }
  void StopTimer(int id) override {
    timerIds.push_back(id);
    if (id == kSideKeyTimerId) running = false;
  }

  // The main thread handles the queued PostAction(3) requests.
  void StartQueued() {
    // Several queued requests collapse into one running timer. A start queued before a double
    // press still takes effect after it, so the following Fire reaches RunPending with nothing
    // left to run, and the test expects no send.
    if (startsQueued > 0) running = true;
    startsQueued = 0;
  }
  // The one-shot timer expires; the application runs the delayed action.
  void Fire(CSidekeyProcess& keys) {
    // A stopped or unstarted timer cannot expire. After an ordinary double press this return is
    // taken if the timer was stopped.
    if (!running) return;
    // Cleared before the call because the timer is one-shot: RunPending must see it as expired,
    // and a start requested from inside it would survive.
    running = false;
    keys.RunPending();
  }

  std::vector<std::string> sends;
  std::vector<int> posts;
  std::vector<int> timerIds;
  bool running = false;
  bool deferStart = false;
  int startsQueued = 0;
};

// The fake application is a member, so it lives exactly as long as one test. TearDown clears the
// global pointer before the member is destroyed.
class SidekeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBoardApp(&app);
    g_bInBoardFrame = false;
    CConfigXML::SetOpenRetry(1, 0);
  }
  void TearDown() override {
    SetBoardApp(nullptr);
    g_bInBoardFrame = false;
    // The retry setting belongs to the class rather than to an object, so it outlasts the test and
    // has to be set again here.
    CConfigXML::SetOpenRetry(15, 200);
  }
  FakeApp app;
  TempDir dir;
};

// ---- pending stage ----

enum Op { kKey, kAction, kFire, kStartQueued };

// One input and the effects expected from that input alone. The recorders are emptied before each
// step, so sends, posts and clicks do not add up over a case.
struct Step {
  Op op;
  std::string name;  // kAction
  int index;         // kKey
  int pen;           // kKey
  std::vector<std::string> sends;
  std::vector<int> posts;
  // Right clicks expected during this step.
  int clicks;
};

struct PendingCase {
  const char* title;
  const char* frontCode;
  const char* backCode;
  bool inBoardFrame;
  bool deferStart;
  std::vector<Step> steps;
};

// The default posts of {3} fit a press that becomes pending and asks for the timer. A press that
// completes a double is given {} instead, since nothing is left to wait for.
Step Key(int index, int pen, std::vector<std::string> sends, std::vector<int> posts = {3}) {
  return {kKey, "", index, pen, std::move(sends), std::move(posts), 0};
}
Step Act(const char* name, std::vector<std::string> sends, std::vector<int> posts = {3},
         int clicks = 0) {
  return {kAction, name, 0, 0, std::move(sends), std::move(posts), clicks};
}
// An expiry normally posts nothing; actions that work by posting, such as soft keys 27 and 12,
// pass their own list.
Step Fire(std::vector<std::string> sends, std::vector<int> posts = {}, int clicks = 0) {
  return {kFire, "", 0, 0, std::move(sends), std::move(posts), clicks};
}
Step StartQueued() { return {kStartQueued, "", 0, 0, {}, {}, 0}; }

const char kPen2[] = "#Zyn@Stu";

TEST_F(SidekeyTest, PendingStageTable) {
  // A std::string is needed so that p2 + "rpen" joins text; two character arrays cannot be added.
  const std::string p2 = kPen2;
  // A press is held back until the timer expires, the same key is pressed again, or another press
  // pushes it out. In "anew then save", key 0 sends nothing, key 1 sends the held "anew" and
  // becomes pending itself, and the expiry sends "save". For "bpen" a second press sends "bped"
  // instead and starts no timer. The default front and back codes are sent at once, so what stays
  // open is the chance of a double and, for back, the delayed right click, which a double replaces
  // with post 0.
  const PendingCase cases[] = {
      {"bpen single", "elfc", "elbc", false, false, {Key(5, 1, {}), Fire({"bpen"})}},
      {"bpen double then a third press",
       "elfc",
       "elbc",
       false,
       false,
       {Key(5, 1, {}), Key(5, 1, {"bped"}, {}), Fire({}), Key(5, 1, {}), Fire({"bpen"})}},
      {"anew then save", "elfc", "elbc", false, false,
       {Key(0, 1, {}), Key(1, 1, {"anew"}), Fire({"save"})}},
      {"anew double runs both", "elfc", "elbc", false, false,
       {Key(0, 1, {}), Key(0, 1, {"anew"}), Fire({"anew"})}},
      {"pen 2 rpen is prefixed", "elfc", "elbc", false, false, {Key(6, 2, {}), Fire({p2 + "rpen"})}},
      {"pen 2 save is bare", "elfc", "elbc", false, false, {Key(1, 2, {}), Fire({"save"})}},
      {"pen 2 double gpen", "elfc", "elbc", false, false,
       {Key(22, 2, {}), Key(22, 2, {p2 + "gped"}, {})}},
      {"soft key 19 is bpen", "elfc", "elbc", false, false, {Key(19, 1, {}), Fire({"bpen"})}},
      {"soft key 27 starts the whiteboard", "elfc", "elbc", false, false,
       {Key(27, 1, {}), Fire({}, {0})}},
      {"soft key 12 runs Orient_Run", "elfc", "elbc", false, false, {Key(12, 1, {}), Fire({}, {1})}},
      {"hardware key keeps the soft key's pen", "elfc", "elbc", false, false,
       {Key(4, 2, {}), Fire({p2 + "mous"}), Act("eare", {}), Fire({p2 + "eare"})}},
      {"unknown name is sent as 4 characters", "elfc", "elbc", false, false,
       {Act("xyzzy", {}), Fire({"xyzz"})}},
      {"default front: at once, then double", "elfc", "elbc", false, false,
       {Act("front", {"elfc"}), Fire({}), Act("front", {"elfc"}), Act("front", {"elfd"}, {}),
        Fire({})}},
      {"front code save", "save", "elbc", false, false,
       {Act("front", {}), Fire({"save"}), Act("front", {}), Act("front", {"save"}), Fire({"save"})}},
      {"barrel codes are never prefixed", "bpen", "elbc", false, false,
       {Key(5, 2, {}), Fire({p2 + "bpen"}), Act("front", {}), Fire({"bpen"})}},
      {"default back: at once, right click later", "elfc", "elbc", false, false,
       {Act("back", {"elbc"}), Fire({}, {}, 1)}},
      {"default back inside the board window: no click", "elfc", "elbc", true, false,
       {Act("back", {"elbc"}), Fire({})}},
      {"default back double", "elfc", "elbc", false, false,
       {Act("back", {"elbc"}), Act("back", {"elbd"}, {0}), Fire({})}},
      {"back code anew: click then send", "elfc", "anew", false, false,
       {Act("back", {}), Fire({"anew"}, {}, 1)}},
      {"back code anew double", "elfc", "anew", false, false,
       {Act("back", {}), Act("back", {"anew", "anew"}, {0}), Fire({})}},
      {"back code anew in the board window", "elfc", "anew", true, false,
       {Act("back", {}), Fire({"anew"})}},
      {"second press before the timer started still counts", "elfc", "elbc", false, true,
       {Key(5, 1, {}), Key(5, 1, {"bped"}, {}), StartQueued(), Fire({})}},
      {"other key before the timer started runs the first", "elfc", "elbc", false, true,
       {Key(0, 1, {}), Key(1, 1, {"anew"}), StartQueued(), Fire({"save"})}},
      {"a key of the other pen runs the pending one for its own pen", "elfc", "elbc", false, false,
       {Key(6, 2, {}), Key(1, 1, {p2 + "rpen"}), Fire({"save"})}},
      {"the same pen key of both users is no double press", "elfc", "elbc", false, false,
       {Key(5, 1, {}), Key(19, 2, {"bpen"}), Fire({p2 + "bpen"})}},
  };
  for (const PendingCase& c : cases) {
    SCOPED_TRACE(c.title);
    // A new fake and a new CSidekeyProcess for each case, so a pending action or running timer
    // cannot leak into the next one.
    FakeApp fake;
    fake.deferStart = c.deferStart;
    SetBoardApp(&fake);
    g_bInBoardFrame = c.inBoardFrame;
    CSidekeyProcess keys(false, "ZynBoardWorkETPD");
    keys.SetFrontCode(c.frontCode);
    keys.SetBackCode(c.backCode);
    int clicks = 0;
    keys.SetRightClick([&clicks] { clicks++; });
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      fake.sends.clear();
      fake.posts.clear();
      clicks = 0;
      switch (s.op) {
        case kKey: keys.FireKey(s.index, s.pen); break;
        case kAction: keys.RunAction(s.name); break;
        case kFire: fake.Fire(keys); break;
        case kStartQueued: fake.StartQueued(); break;
      }
      EXPECT_EQ(fake.sends, s.sends);
      EXPECT_EQ(fake.posts, s.posts);
      EXPECT_EQ(clicks, s.clicks);
    }
    for (int id : fake.timerIds) EXPECT_EQ(id, kSideKeyTimerId);
  }
}

// An expiry can already be on its way when the action has run, so RunPending must tolerate being
// called once too often.
TEST_F(SidekeyTest, ALateSecondExpiryRunsNothing) {
  CSidekeyProcess keys(false, "ZynBoardWorkETPD");
  keys.FireKey(0, 1);
  app.Fire(keys);
  keys.RunPending();
  EXPECT_EQ(app.sends, std::vector<std::string>{"anew"});
  EXPECT_EQ(keys.PendingAction(), "anew");  // the text stays, it just does not run again
}

TEST_F(SidekeyTest, SendActionPrefixOnlyForPenCodesOfPen2) {
  struct Case {
    int pen;
    const char* code;
    bool raw;
    std::string sent;
  };
  // With pen 2, "bped" and "eare" get the prefix while "next" does not, and raw suppresses it even
  // for "bpen". The code itself is cut to four characters, so "toolong" goes out as "tool", while
  // the shorter "ab" is sent unpadded.
  const Case cases[] = {
      {2, "bped", false, std::string(kPen2) + "bped"}, {2, "eare", false, std::string(kPen2) + "eare"},
      {2, "bpen", true, "bpen"},  {1, "rpen", false, "rpen"},
      {2, "next", false, "next"}, {2, "toolong", false, "tool"},
      {2, "ab", false, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CSidekeyProcess keys(false, "ZynBoardWorkETPD");
    keys.FireKey(13, c.pen);  // sets the pen; "board" only posts
    app.sends.clear();
    keys.SendAction(c.code, c.raw);
    // Stops the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(app.sends.size(), 1u);
    EXPECT_EQ(app.sends[0], c.sent);
  }
}

TEST_F(SidekeyTest, WithoutApplicationNothingIsSentAndNothingBreaks) {
  SetBoardApp(nullptr);
  CSidekeyProcess keys(false, "ZynBoardWorkETPD");
  keys.RunAction("back");
  keys.RunAction("front");
  keys.FireKey(5, 2);
  keys.RunPending();
  EXPECT_EQ(keys.PendingAction(), "bpen");
  // The bad index must be rejected before the pen is stored: the call passes pen 1, yet Pen() has
  // to stay 2 from the key before.
  keys.FireKey(-1, 1);  // no key: ignored
  EXPECT_EQ(keys.Pen(), 2);
}

// The work thread presses while the main thread handles expiries: every press runs exactly once.
TEST_F(SidekeyTest, ConcurrentPressesAndExpiriesRunEachActionOnce) {
  // Replaces each recording method used here, because the plain vectors and flag of FakeApp would
  // be a data race with two threads calling in.
  class CountingApp : public FakeApp {
   public:
    void PostAction(int kind) override {
      if (kind == 3) runningFlag = true;
    }
    void SendToWhiteboard(const char* text, int length) override {
      // Sends come from both threads: a press sends the action it pushes out, and an expiry sends
      // the pending one.
      std::lock_guard<std::mutex> lock(mutex);
      sent.emplace_back(text, length);
    }
    bool IsTimerRunning(int) override { return runningFlag; }
    void StopTimer(int) override { runningFlag = false; }
    std::atomic<bool> runningFlag{false};
    std::mutex mutex;
    std::vector<std::string> sent;
  } counting;
  SetBoardApp(&counting);
  CSidekeyProcess keys(false, "ZynBoardWorkETPD");
  const int presses = 2000;
  std::atomic<bool> done{false};
  std::thread mainThread([&] {
    while (!done) {
      // The exchange takes the flag and clears it in one step, so one start leads to at most one
      // expiry even if a press sets the flag again at that moment.
      if (counting.runningFlag.exchange(false)) keys.RunPending();
      std::this_thread::yield();
    }
  });
  // Names outside the tables are sent as they are, so each press is recognisable.
  char name[8];
  for (int i = 0; i < presses; ++i) {
    // Four digits survive the cut to four characters, and each name differs from the one before,
    // so no press counts as a double. Press 42 is sent as "0042", which stoi turns back into 42.
    snprintf(name, sizeof name, "%04d", i);
    keys.RunAction(name);
    std::this_thread::yield();  // give expiries a chance to land between presses
  }
  done = true;
  mainThread.join();
  // The last press may still be pending when the thread ends. If its expiry already ran it, this
  // call does nothing, so the count stays at one either way.
  keys.RunPending();
  std::vector<int> count(presses, 0);
  for (const std::string& s : counting.sent) count[std::stoi(s)]++;
  for (int i = 0; i < presses; ++i) ASSERT_EQ(count[i], 1) << "press " << i;
  // The local application is destroyed when the test body ends, so the global pointer must leave
  // it first.
  SetBoardApp(&app);
}

// ---- soft-key geometry and configuration ----

std::string ConfigWith(const std::string& section, const std::string& hotkeys,
                       const std::string& constants, const std::string& flag) {
  // The section is named after the work style, which is how a test picks the style a configuration
  // applies to. An empty argument leaves that element out.
  return "<?xml version=\"1.0\"?>\n<Config>\n  <" + section + ">\n" + hotkeys + constants + flag +
         "  </" + section + ">\n</Config>\n";
}

TEST_F(SidekeyTest, HitTestZonesAreOpenSquaresAndLowerIndexWins) {
  const std::string path = dir.Write(
      "Config/config.xml",
      ConfigWith("ZynBoardWorkETPD", "<HOTKEY key0=\"(100,100)\" key1=\"(110,100)\" key5=\"(500,800)\"/>\n",
                 "<Constants SIDEKEY_POINT_SIZE=\"20\"/>\n", "<Flag Enable_Soft_Sidekey=\"1\"/>\n"));
  CSidekeyProcess keys(false, "ZynBoardWorkETPD");
  keys.SetConfigPath(path);
  keys.Reload();
  ASSERT_TRUE(keys.IsSoftKeyEnabled());
  ASSERT_EQ(keys.KeySize(), 20);
  struct Case {
    int x, y, hit;
  };
  // With size 20 a key is hit when both distances are below 20. At x = 119 key 0 is 19 away and
  // wins over key 1; at 120 it is exactly 20 away, so key 1 takes the hit; at 130 key 1 is out
  // too. The point (0, 0) gives 2 because that is the lowest index without a position in the file.
  const Case cases[] = {
      {100, 100, 0}, {119, 100, 0},  // overlap of keys 0 and 1: 0 wins
      {120, 100, 1}, {129, 119, 1},  {130, 100, -1},  // exactly size away: no hit
      {500, 820, -1}, {500, 781, 5}, {481, 800, 5},  {480, 800, -1},
      {0, 0, 2},  // a key never learned sits at (0, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(keys.HitTest(c.x, c.y), c.hit);
  }
}

TEST_F(SidekeyTest, SizeZeroOrMissingConstantsHitNothing) {
  const std::string path = dir.Write(
      "Config/config.xml", ConfigWith("ZynBoardWorkETPD", "<HOTKEY key0=\"(100,100)\"/>\n", "",
                                      "<Flag Enable_Soft_Sidekey=\"1\"/>\n"));
  CSidekeyProcess keys(false, "ZynBoardWorkETPD");
  keys.SetConfigPath(path);
  keys.Reload();
  EXPECT_EQ(keys.KeySize(), 0);
  // Even the exact centre misses: a distance of 0 is not below a size of 0.
  EXPECT_EQ(keys.HitTest(100, 100), -1);
}

TEST_F(SidekeyTest, KeySizeDerivedFromSpacingsForIrxAndPsd) {
  // y0 = 100, y1 = 190, and the other four spacings 90: (5 * 90) / 9 = 50.
  const std::string hotkeys =
      "<HOTKEY key0=\"(10,100)\" key1=\"(10,190)\" key5=\"(10,500)\" key6=\"(10,590)\""
      " key11=\"(10,1000)\" key12=\"(10,1090)\" key15=\"(90,200)\" key16=\"(90,290)\""
      " key26=\"(90,900)\" key27=\"(90,990.5)\"/>\n";
  struct Case {
    const char* style;
    int size;
  };
  // All three styles get the same positions and the same constant 7. PSD and IRX ignore the
  // constant and derive 50, while ETPD takes the 7. Key 27 makes its spacing 90.5, which must not
  // change the whole-number result.
  const Case cases[] = {{"ZynBoardWorkPSD", 50}, {"ZynBoardWorkIRX", 50}, {"ZynBoardWorkETPD", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const std::string path = dir.Write(
        "Config/config.xml",
        ConfigWith(c.style, hotkeys, "<Constants SIDEKEY_POINT_SIZE=\"7\"/>\n", ""));
    CSidekeyProcess keys(false, c.style);
    keys.SetConfigPath(path);
    testing::internal::CaptureStdout();
    keys.Reload();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(keys.KeySize(), c.size);
    // Compares two truths: the line must be printed when the size was derived and must be absent
    // when it came from the constant.
    EXPECT_EQ(out.find("......SIDEKEY_POINT_SIZE=50\n") != std::string::npos, c.size == 50);
  }
}

// The spacing of 2e300 still fits a double but is far beyond int, where a plain conversion is
// undefined behaviour. The expected result is therefore the largest int.
TEST_F(SidekeyTest, WildLearnedPositionsGiveADefinedSize) {
  const std::string path = dir.Write(
      "Config/config.xml",
      ConfigWith("ZynBoardWorkPSD", "<HOTKEY key0=\"(0,-1e300)\" key1=\"(0,1e300)\"/>\n", "", ""));
  CSidekeyProcess keys(false, "ZynBoardWorkPSD");
  keys.SetConfigPath(path);
  testing::internal::CaptureStdout();
  keys.Reload();
  // The text is dropped, but the capture must be ended, since the test library allows one stdout
  // capture at a time.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(keys.KeySize(), INT_MAX);
}

TEST_F(SidekeyTest, ReloadKeepsPositionsOfMissingAttributes) {
  const std::string first = ConfigWith("ZynBoardWorkETPD", "<HOTKEY key0=\"(1,2)\" key3=\"(7,8)\"/>\n",
                                       "<Constants SIDEKEY_POINT_SIZE=\"5\"/>\n", "");
  const std::string path = dir.Write("Config/config.xml", first);
  CSidekeyProcess keys(false, "ZynBoardWorkETPD");
  keys.SetConfigPath(path);
  keys.Reload();
  dir.Write("Config/config.xml",
            ConfigWith("ZynBoardWorkETPD", "<HOTKEY key3=\"(70,80)\"/>\n", "", ""));
  keys.Reload();
  // Starting from -1 shows whether KeyPosition really wrote both values.
  double x = -1, y = -1;
  keys.KeyPosition(0, x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  keys.KeyPosition(3, x, y);
  EXPECT_EQ(x, 70);
  EXPECT_EQ(y, 80);
  // Positions and size differ on reload: a missing key keeps its old place, but a missing size
  // falls back to 0, which turns off hits.
  EXPECT_EQ(keys.KeySize(), 0);  // Constants gone
}

TEST_F(SidekeyTest, EnableFlagTable) {
  struct Case {
    bool hardwareKeys;
    const char* flag;  // Flag element, or "" for none
    bool enabled;
  };
  // Any non-zero value tried here enables the keys, as the 5 shows; a missing attribute or element
  // counts as off.
  const Case cases[] = {
      {false, "<Flag Enable_Soft_Sidekey=\"1\"/>\n", true},
      {false, "<Flag Enable_Soft_Sidekey=\"5\"/>\n", true},
      {false, "<Flag Enable_Soft_Sidekey=\"0\"/>\n", false},
      {false, "<Flag/>\n", false},
      {false, "", false},
      {true, "<Flag Enable_Soft_Sidekey=\"1\"/>\n", false},  // hardware keys: soft keys stay off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + (c.hardwareKeys ? " hardware" : ""));
    const std::string path = dir.Write(
        "Config/config.xml",
        ConfigWith("ZynBoardWorkETPD", "<HOTKEY key0=\"(100,100)\"/>\n",
                   "<Constants SIDEKEY_POINT_SIZE=\"20\"/>\n", c.flag));
    CSidekeyProcess keys(c.hardwareKeys, "ZynBoardWorkETPD");
    keys.SetConfigPath(path);
    keys.Reload();
    EXPECT_EQ(keys.IsSoftKeyEnabled(), c.enabled);
    // Position and size are loaded in every case, so a miss here comes from the enable state
    // alone.
    EXPECT_EQ(keys.HitTest(100, 100), c.enabled ? 0 : -1);
    // ReloadEnable follows the file alone.
    dir.Write("Config/config.xml",
              ConfigWith("ZynBoardWorkETPD", "", "", "<Flag Enable_Soft_Sidekey=\"1\"/>\n"));
    keys.ReloadEnable();
    EXPECT_EQ(keys.IsSoftKeyEnabled(), !c.hardwareKeys);
    // The rewritten file has no Constants, so a full Reload would have given 0 here.
    EXPECT_EQ(keys.KeySize(), 20);  // ReloadEnable leaves the geometry alone
  }
}

TEST_F(SidekeyTest, MissingConfigurationTurnsSoftKeysOff) {
  const std::string path = dir.Write(
      "Config/config.xml", ConfigWith("ZynBoardWorkETPD", "", "", "<Flag Enable_Soft_Sidekey=\"1\"/>\n"));
  CSidekeyProcess keys(false, "ZynBoardWorkETPD");
  keys.SetConfigPath(path);
  keys.Reload();
  // Establishes the enabled state first; otherwise the final check would also pass if the keys had
  // been off from the start.
  ASSERT_TRUE(keys.IsSoftKeyEnabled());
  // No file is written under this name. An unreadable configuration must switch the keys off
  // rather than keep the last known state.
  keys.SetConfigPath(dir.File("Config/none.xml"));
  keys.ReloadEnable();
  EXPECT_FALSE(keys.IsSoftKeyEnabled());
}

}  // namespace
