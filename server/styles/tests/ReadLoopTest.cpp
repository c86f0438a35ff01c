// The read loop's contract with the main thread: a command or the work timer never waits for a
// device read, and never sees a report half copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>

#include "ScreenSize.h"
#include "TempDir.h"
#include "WorkFakes.h"
#include "ZynBoardWorkETPD.h"

namespace {

// A board whose read blocks until the test lets it finish.
class BlockingDevice : public FakeDevice {
 public:
  // Announces that the read has begun, then sleeps until Release. The gate is dropped before the
  // scripted report is copied, and since released is never cleared, later reads pass straight
  // through.
  int ReadReport(unsigned char* buffer, int length) override {
    {
      std::unique_lock<std::mutex> lock(gate);
      reading = true;
      changed.notify_all();
      changed.wait(lock, [this] { return released; });
    }
    return FakeDevice::ReadReport(buffer, length);
  }
  // Returns at once if the read began earlier, because reading stays true once set.
  void WaitUntilReading() {
    std::unique_lock<std::mutex> lock(gate);
    changed.wait(lock, [this] { return reading; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(gate);
    released = true;
    changed.notify_all();
  }

 private:
  std::mutex gate;
  std::condition_variable changed;
  bool reading = false;
  bool released = false;
};

TEST(ReadLoop, MainThreadCallsDoNotWaitForABlockedRead) {
  screen::SetSizeSource([] { return ScreenSize{1920, 1080}; });
  TempDir dir;
  WorkEnvironment env;
  env.configPath = dir.Write("Config/config.xml", ReadFileText(BOARD_DEFAULT_CONFIG));
  std::vector<std::string> log;
  std::mutex logLock;
  env.makeMouse = [&](const std::string& style) {
    return std::make_unique<RecordingMouse>(style, &log, &logLock);
  };
  CZynBoardWorkETPD work(env);
  auto* device = new BlockingDevice;
  ASSERT_TRUE(work.Init(device));
  // Queued before the loop starts, so the held read has a report to deliver: raw 8192 gives 16384
  // - 8192 = 8192, sent as the 7-bit halves 64 and 0 for each axis.
  device->Push(FakeDevice::EtpdAt(0xEE, 0x81, 8192, 8192));

  std::thread loop([&] { work.ReadOnce(); });
  device->WaitUntilReading();
  // Runs on its own thread so that a call stuck behind the read shows up as a timeout here instead
  // of hanging the test.
  auto calls = std::async(std::launch::async, [&] {
    work.Command(0, 0);
    work.OnWorkTimer();
  });
  // Must be sampled before Release, since afterwards even a call that had waited for the read
  // could finish.
  const bool returned = calls.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  // Needed before the join whatever the result, or the loop thread would stay in its read.
  device->Release();
  loop.join();
  calls.wait();
  EXPECT_TRUE(returned) << "a main-thread call waited for the device";
  std::lock_guard<std::mutex> lock(logLock);
  EXPECT_EQ(1, std::count(log.begin(), log.end(), "down1")) << "the report read meanwhile was lost";
  screen::SetSizeSource(nullptr);
}

}  // namespace
