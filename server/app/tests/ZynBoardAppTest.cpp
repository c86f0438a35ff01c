// The application object's own behaviour, on a real toolkit main loop under Xvfb: posted actions,
// the two one-shot timers, the style factory's refusals and starting programs by path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "DeviceBase.h"
#include "DeviceRecord.h"
#include "TempDir.h"
#include "ToolSupport.h"
#include "ZynBoardApp.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pumps the main loop (timers, posted events) for a while.
void Pump(int ms) {
  // The clock is read before each turn of the loop, so a slow handler can stretch the wait beyond
  // `ms` but cannot cut it short.
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    wxTheApp->Yield(true);
    // Without this sleep the loop would keep a core busy while no event is due.
    wxMilliSleep(1);
  }
}

// Stands in for a real worker and records the calls the application makes, with their times. The
// vectors have no lock, so the calls must arrive on the thread that runs the tests.
struct FakeWork : IWorkThread {
  bool Init(CDeviceBase* d) override {
    // Init takes ownership of the device, so even a fake with no use for it has to free it.
    delete d;
    return true;
  }
  bool Run() override { return true; }
  void StopAndJoin() override { stopped = true; }
  bool Command(int number, int value) override {
    commands.push_back({number, value});
    return true;
  }
  void OnWorkTimer() override { workTimer.push_back(Clock::now()); }
  void RunSideKeyPending() override { sideKeyTimer.push_back(Clock::now()); }
  void ReloadConversion() override {}
  int DeviceStyleCode() override { return 20; }
  bool IsSameDevice(const DeviceRecord& r) override { return r.m_strPath == "/dev/board"; }
  std::string DevicePath() override { return "/dev/board"; }
  std::string StyleName() override { return "ZynBoardWorkETPD"; }
  int DeviceKind() override { return kind; }

  std::vector<Clock::time_point> workTimer, sideKeyTimer;
  std::vector<std::pair<int, int>> commands;
  bool stopped = false;
  int kind = kConnHid;
};

// Counts how many of its kind are alive and whether they were closed.
struct CountingDevice : CDeviceBase {
  CountingDevice() : CDeviceBase(DeviceRecord()) { ++alive; }
  ~CountingDevice() override { --alive; }
  bool Open() override { return true; }
  bool Configure() override { return true; }
  // Once the base destructor runs, a virtual call no longer reaches this override. A count of 1
  // therefore proves that the device was closed before its destruction began.
  void Close() override { ++closed; }
  int ReadReport(unsigned char*, int) override { return 0; }
  int WriteReport(const unsigned char*, int) override { return 0; }
  static int alive, closed;
};
int CountingDevice::alive = 0;
int CountingDevice::closed = 0;

CZynBoardApp& App() { return wxGetApp(); }

class AppTest : public ::testing::Test {
 protected:
  // The fake is created but not attached; a test that needs a worker calls SetWorkThreadForTest
  // itself.
  void SetUp() override { work = std::make_shared<FakeWork>(); }
  void TearDown() override {
    // The application object is shared by all tests, so a fake left attached would give the next
    // test a board it does not expect.
    App().SetWorkThreadForTest(nullptr);
    Pump(10);
  }
  std::shared_ptr<FakeWork> work;
};

// A camera viewer must not switch off a pen or touch board; only a camera board gives way.
TEST_F(AppTest, ACameraViewerReleasesOnlyACameraBoard) {
  EXPECT_FALSE(App().ReleaseCameraBoard()) << "no board";
  for (int kind : {kConnHid, kConnCp210x, kConnCamera}) {
    work->kind = kind;
    App().SetWorkThreadForTest(work);
    EXPECT_EQ(App().ReleaseCameraBoard(), kind == kConnCamera) << kind;
  }
}

TEST_F(AppTest, UnknownActionsDoNothing) {
  App().SetWorkThreadForTest(work);
  for (int kind : {5, -1, 100}) App().PostAction(kind);
  // Long enough for both one-shot timers, the longer of which takes half a second, so a timer
  // started by mistake would show up.
  Pump(700);
  EXPECT_TRUE(work->workTimer.empty());
  EXPECT_TRUE(work->sideKeyTimer.empty());
  EXPECT_FALSE(App().IsTimerRunning(kWorkTimerId));
}

TEST_F(AppTest, TwoWorkTimerRequestsGiveOneExpiryAfterTheSecond) {
  App().SetWorkThreadForTest(work);
  App().PostAction(2);
  Pump(50);
  auto second = Clock::now();
  App().PostAction(2);
  Pump(400);
  ASSERT_EQ(1u, work->workTimer.size());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(work->workTimer[0] - second);
  // The second request came about 50 ms after the first. With an interval of about 100 ms, a timer
  // still counting from the first would expire only some 50 ms after `second` and fail here; the 5
  // ms below 100 allow for timer rounding.
  EXPECT_GE(ms.count(), 95);
  EXPECT_FALSE(App().IsTimerRunning(kWorkTimerId));
}

TEST_F(AppTest, SideKeyTimerRunsThePendingActionOnceAfterHalfASecond) {
  App().SetWorkThreadForTest(work);
  auto start = Clock::now();
  App().PostAction(3);
  // At 100 ms the half second is not over, so the timer must still be running; the next wait takes
  // the total to 800 ms, well past the expiry.
  Pump(100);
  EXPECT_TRUE(App().IsTimerRunning(kSideKeyTimerId));
  Pump(700);
  ASSERT_EQ(1u, work->sideKeyTimer.size());
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(work->sideKeyTimer[0] - start)
                .count(),
            495);
}

TEST_F(AppTest, ATimerStoppedFromAnotherThreadDoesNotFire) {
  App().SetWorkThreadForTest(work);
  App().PostAction(3);
  // Gives the loop time to handle the posted action, so that there is a running timer to stop.
  Pump(50);
  // The join puts the stop before the check below, which must hold without another turn of the
  // main loop.
  std::thread([] { App().StopTimer(kSideKeyTimerId); }).join();
  EXPECT_FALSE(App().IsTimerRunning(kSideKeyTimerId));
  Pump(700);
  EXPECT_TRUE(work->sideKeyTimer.empty());
}

TEST_F(AppTest, TimersWithoutAWorkThreadCallNothing) {
  // The fake from SetUp is not handed to the application, so both timers expire with no worker
  // behind them.
  App().PostAction(2);
  App().PostAction(3);
  Pump(700);  // would crash on a missing work thread
  EXPECT_TRUE(work->workTimer.empty());
  EXPECT_FALSE(App().IsWorking());
}

TEST_F(AppTest, StylesWithoutAWorkThreadLeaveNoOpenDevice) {
  for (int style : {3, 21, 24, -1}) {
    CountingDevice::closed = 0;
    // CreateWorkThread owns the device even when it refuses the style: it has to close it exactly
    // once and delete it, or one of the counts below is off.
    EXPECT_FALSE(App().CreateWorkThread(style, new CountingDevice())) << style;
    EXPECT_EQ(0, CountingDevice::alive) << style;
    EXPECT_EQ(1, CountingDevice::closed) << style;
    EXPECT_FALSE(App().IsWorking());
  }
}

TEST_F(AppTest, RemovalOfAnotherDeviceLeavesTheBoardWorking) {
  App().SetWorkThreadForTest(work);
  DeviceRecord other;
  other.m_strPath = "/dev/board2";
  auto start = Clock::now();
  // The fake answers to "/dev/board" alone, so "/dev/board2" must be turned down, and the call
  // still blocks for about a second first.
  EXPECT_FALSE(App().DestoryWorkThread(other));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(990));  // the pause before the link goes
  EXPECT_FALSE(work->stopped);
  EXPECT_TRUE(App().WorkCommand(4, 0));
  ASSERT_EQ(1u, work->commands.size());

  DeviceRecord same;
  same.m_strPath = "/dev/board";
  EXPECT_TRUE(App().DestoryWorkThread(same));
  EXPECT_TRUE(work->stopped);
  // The fake accepts every command, so this false comes from the application, which has let go of
  // the worker.
  EXPECT_FALSE(App().WorkCommand(4, 0));
}

// Programs are started by path with an argument vector: a name a shell would misread still works.
TEST_F(AppTest, StartsProgramsByPathOnlyWhenTheyExist) {
  TempDir dir;
  std::string marker = dir.File("started");
  // The script's own name holds blanks, a semicolon and a command substitution; its only effect is
  // to create the marker file.
  std::string run = dir.Write("white board; $(false)", "#!/bin/sh\necho run > '" + marker + "'\n");
  chmod(run.c_str(), 0755);
  setenv("BOARD_WHITEBOARD_RUN", run.c_str(), 1);
  App().PostAction(0);
  // Waits up to 300 rounds of 10 ms, about 3 seconds, and stops as soon as the marker exists.
  for (int i = 0; i < 300 && access(marker.c_str(), F_OK) != 0; ++i) Pump(10);
  EXPECT_EQ(0, access(marker.c_str(), F_OK));

  setenv("BOARD_WHITEBOARD_RUN", dir.File("missing").c_str(), 1);
  // The marker of the first run has to go, or the last check could not tell whether something was
  // started again.
  unlink(marker.c_str());
  App().PostAction(0);
  App().PostAction(1);  // no "Orient_Run" in the working directory
  App().PostAction(4);  // no "NotTouch_Run"
  Pump(300);
  EXPECT_NE(0, access(marker.c_str(), F_OK));
}

// Without the handler a failed assert opens a modal dialog and this test never ends.
TEST_F(AppTest, AFailedAssertIsLoggedAndTheProgramCarriesOn) {
  toolsupport::InstallAssertHandler();
  bool carriedOn = false;
  wxFAIL_MSG("deliberately failed assert");
  // Reached only if the assert handler returns to the code that failed.
  carriedOn = true;
  Pump(50);
  EXPECT_TRUE(carriedOn);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CZynBoardApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TempDir home;
  // Set before the application object is constructed, so that code reading the variable from then
  // on finds the temporary folder.
  setenv("BOARD_DRIVER_HOME", home.Path().c_str(), 1);
  // With an instance already set, wxEntryStart uses it instead of creating one. It must come from
  // new, because wxEntryCleanup deletes it.
  wxApp::SetInstance(new CZynBoardApp());
  if (!wxEntryStart(argc, argv)) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  int rc = RUN_ALL_TESTS();
  wxEntryCleanup();
  return rc;
}
