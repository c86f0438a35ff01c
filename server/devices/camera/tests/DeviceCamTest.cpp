// The camera board's device: opening starts the image processing on the camera, reports come out
// after the start-up frames, and closing waits for the thread before the camera goes. Cameras
// as real ones behave (padded rows, MJPEG only, short frames, stalls) still give touches.
#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CameraTwin.h"
#include "CameraV4L2.h"
#include "DeviceCam.h"
#include "DeviceMake.h"
#include "LibV4L2Twin.h"
#include "NullBoardApp.h"
#include "ProcessImage.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* kNode = "/dev/video-twin";

DeviceRecord CameraRecord(const char* path) {
  DeviceRecord r;
  r.m_nVendorId = 0x1BCF;
  r.m_nProductId = 0x2C99;
  r.m_nKind = kConnCamera;
  r.m_nStyle = 14;
  r.m_strPath = path;
  return r;
}

CCamSettings QuickStart() {
  CCamSettings s;
  s.nExpCount = 30;
  return s;
}

// The next report within timeoutMs, or false.
bool NextReport(CDeviceCam& dev, CamReport* report, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (dev.ReadReport(reinterpret_cast<unsigned char*>(report), 24) == 24) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

TEST(DeviceCam, TheFactoryMakesACameraDeviceForCameraRecords) {
  std::unique_ptr<CDeviceBase> dev = CDeviceMake(CameraRecord(""));
  ASSERT_NE(dynamic_cast<CDeviceCam*>(dev.get()), nullptr);
  EXPECT_TRUE(dev->Open()) << "no node: nothing to open";
  EXPECT_TRUE(dev->Configure());
  EXPECT_TRUE(dev->Identify());
  unsigned char buffer[24];
  EXPECT_EQ(dev->ReadReport(buffer, 24), 0);
  EXPECT_EQ(dev->WriteReport(buffer, 8), 0);
  dev->Close();
}

TEST(DeviceCam, DeliversReportsAfterStartUpAndStopsCleanly) {
  auto scene = std::make_shared<CCameraScene>();
  CCameraTwin twin(kNode, scene);
  CDeviceCam dev(CameraRecord(kNode), &twin);
  dev.SetSettings(QuickStart());
  ASSERT_TRUE(dev.Open());
  ASSERT_TRUE(dev.Configure());
  ASSERT_NE(dev.Processing(), nullptr);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (dev.Processing()->FrameCounter() <= 30 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  scene->SetSpots({SimSpot{120, 90, 8}});
  CamReport r{};
  ASSERT_TRUE(NextReport(dev, &r, 2000));
  EXPECT_EQ(r.status1, 1);
  EXPECT_NEAR(r.x1, 1200, 3);
  EXPECT_NEAR(r.y1, 900, 3);
  scene->SetSpots({});
  do {
    ASSERT_TRUE(NextReport(dev, &r, 2000));
  } while (r.status1 == 1);
  EXPECT_EQ(r.status1, 2);

  // A stalled camera keeps the thread inside a capture; closing still waits for it.
  SimCameraCommand stall;
  stall.type = SimCameraCommand::kStall;
  stall.milliseconds = 3000;
  scene->Apply(stall);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = Clock::now();
  dev.Close();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(700));
  const int waits = twin.Waits();
  EXPECT_FALSE(twin.IsOpen());
  EXPECT_EQ(twin.MappedBuffers(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(twin.Waits(), waits) << "nothing touches the camera after Close";
  EXPECT_EQ(dev.Processing(), nullptr);
  EXPECT_EQ(dev.ReadReport(reinterpret_cast<unsigned char*>(&r), 24), 0);
}

// With nothing to report (the start-up frames, a camera that sees nothing), a read sleeps for
// its read wait and returns nothing; with no limit it sleeps until a result comes or the reader
// is woken (the work thread's stop request), with or without an image processing thread.
TEST(DeviceCam, AReadWithoutAResultSleepsItsWaitOrUntilWoken) {
  for (const char* node : {kNode, ""}) {
    SCOPED_TRACE(*node ? "camera" : "no node");
    CCameraTwin twin(kNode, nullptr);
    CDeviceCam dev(CameraRecord(node), &twin);
    ASSERT_TRUE(dev.Open());
    unsigned char buffer[24];
    dev.SetReadWait(100);
    auto start = Clock::now();
    EXPECT_EQ(dev.ReadReport(buffer, 24), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));

    dev.SetReadWait(-1);
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    std::thread reader([&] {
      dev.ReadReport(buffer, 24);
      std::lock_guard<std::mutex> lock(m);
      returned = true;
      cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    EXPECT_FALSE(cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return returned; }))
        << "a read without a limit came back without a result";
    dev.WakeReader();
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return returned; }));
    lock.unlock();
    reader.join();
    dev.Close();
  }
}

TEST(DeviceCam, ACameraThatCannotBeOpenedLeavesNothingRunning) {
  CameraTwinFaults faults;
  faults.maxBuffers = 1;
  CCameraTwin twin(kNode, nullptr, faults);
  CDeviceCam dev(CameraRecord(kNode), &twin);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(dev.Open());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dev.Processing(), nullptr);
  EXPECT_EQ(dev.Camera(), nullptr);
  EXPECT_FALSE(twin.IsOpen());
}

TEST(DeviceCam, TheScanWindowTravelsInTwoCorners) {
  CCameraTwin twin(kNode, nullptr);
  CDeviceCam dev(CameraRecord(kNode), &twin);
  dev.SetSettings(QuickStart());
  ASSERT_TRUE(dev.Open());
  // x end 300 low, x start 20 high; y start 10 low, y end 230 high.
  dev.SetScanWindow((uint64_t{20} << 32) | 300, (uint64_t{230} << 32) | 10);
  const ScanWindow w = dev.Processing()->GetScanWindow();
  EXPECT_EQ(std::vector<int>({w.xStart, w.xEnd, w.yStart, w.yEnd}),
            std::vector<int>({20, 300, 10, 230}));
  dev.Close();
}

// What the device tells the application about the board's presence, waited for with a deadline.
class LinkRecorder : public NullBoardApp {
 public:
  LinkRecorder() { SetBoardApp(this); }
  ~LinkRecorder() override { SetBoardApp(nullptr); }
  void UpdateLinkState(bool present) override {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_States.push_back(present);
    }
    m_Changed.notify_all();
  }
  // The states once there are n of them, or what there is after timeoutMs.
  std::vector<bool> WaitStates(size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_States.size() >= n; });
    return m_States;
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::vector<bool> m_States;
};

// A camera board reached through the video library's twin, as board-server reaches real ones.
struct LibCamera {
  explicit LibCamera(CameraTwinFaults faults = {})
      : scene(std::make_shared<CCameraScene>()),
        twin(kNode, scene, std::move(faults)),
        library(twin),
        dev(CameraRecord(kNode), &library) {
    dev.SetSettings(QuickStart());
  }
  // Opens the device and waits for the processing to be past its start-up frames.
  bool Start() {
    if (!dev.Open() || !dev.Configure()) return false;
    // Deadlines, not waits: a sanitizer on a busy machine makes a few frames a second.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (dev.Processing()->FrameCounter() <= 30 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return dev.Processing()->FrameCounter() > 30;
  }
  // Shows a spot and waits for a report of a touch within 3 tenths of a pixel of it.
  bool TouchSeenAt(double x, double y) {
    scene->SetSpots({SimSpot{x, y, 8}});
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    CamReport r{};
    while (Clock::now() < deadline) {
      if (!NextReport(dev, &r, 500)) continue;
      if (r.status1 == kCamStatusTouch && std::abs(r.x1 - x * 10) <= 3 && std::abs(r.y1 - y * 10) <= 3)
        return true;
    }
    return false;
  }
  // Waits for the report that ends the touch in progress.
  bool TouchEnded(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    CamReport r{};
    while (Clock::now() < deadline)
      if (NextReport(dev, &r, 100) && r.status1 == kCamStatusEnded) return true;
    return false;
  }
  std::shared_ptr<CCameraScene> scene;
  CCameraTwin twin;
  CLibV4L2Twin library;
  CDeviceCam dev;
};

TEST(DeviceCam, CamerasAsRealOnesBehaveReportTouchesWhereTheSpotIs) {
  struct Case {
    const char* name;
    bool mjpegOnly;
    int padding;
    int shortEvery;
  };
  const Case cases[] = {{"YUYV", false, 0, 0},
                        {"YUYV, padded rows", false, 64, 0},
                        {"MJPEG only: RGB24 through the library", true, 0, 0},
                        {"every third frame short", false, 0, 3},
                        {"MJPEG only, every third frame short", true, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraTwinFaults faults;
    faults.noYuyv = c.mjpegOnly;
    faults.rowPadding = c.padding;
    faults.shortEvery = c.shortEvery;
    LibCamera cam(faults);
    ASSERT_TRUE(cam.Start());
    EXPECT_EQ(cam.dev.Camera()->PixelFormat(), c.mjpegOnly ? V4L2_PIX_FMT_RGB24 : V4L2_PIX_FMT_YUYV);
    EXPECT_TRUE(cam.TouchSeenAt(120, 90));
    EXPECT_TRUE(cam.TouchSeenAt(123, 92));
    cam.scene->SetSpots({});
    EXPECT_TRUE(cam.TouchEnded(2000));
    EXPECT_EQ(cam.dev.Camera()->ShortFrames() > 0, c.shortEvery > 0);
    cam.dev.Close();
  }
}

// A camera that stalls: the board is reported gone once, the touch in progress ends, the stream
// is reopened at growing intervals (each step said once, however many tries), and when frames
// flow the board is reported present again and touches work.
TEST(DeviceCam, AStalledCameraIsReopenedAndTheBoardReportedGoneThenBack) {
  LinkRecorder app;
  LibCamera cam;
  cam.dev.SetBackoff(CBackoff(std::chrono::milliseconds(50), std::chrono::milliseconds(200)));
  ASSERT_TRUE(cam.Start());
  ASSERT_TRUE(cam.TouchSeenAt(120, 90));
  const int streamOns = cam.twin.Requests(VIDIOC_STREAMON);
  testing::internal::CaptureStdout();
  SimCameraCommand stall;
  stall.type = SimCameraCommand::kStall;
  stall.milliseconds = 3500;
  cam.scene->Apply(stall);
  EXPECT_EQ(cam.TouchEnded(3000), true) << "a held touch must end when the camera stops";
  EXPECT_EQ(app.WaitStates(1, 3000), std::vector<bool>{false});
  cam.scene->SetSpots({});
  const std::vector<bool> states = app.WaitStates(2, 8000);
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_EQ(states, (std::vector<bool>{false, true}));
  EXPECT_FALSE(cam.dev.Processing()->InOutage());
  // Opened again 50 ms after the stall was seen, with the camera still stalled; after a second
  // without frames closed, and opened again 100 ms later; and so on until frames come.
  EXPECT_GE(cam.twin.Requests(VIDIOC_STREAMON) - streamOns, 2);
  auto count = [&](const std::string& text) {
    int n = 0;
    for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("no frames for a second"), 1) << said;
  EXPECT_EQ(count("stream reopened"), 1) << said;
  EXPECT_EQ(count("frames again"), 1) << said;
  EXPECT_TRUE(cam.TouchSeenAt(200, 150));
  cam.dev.Close();
}

}  // namespace
