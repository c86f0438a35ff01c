// The camera board's device: opening starts the image processing on the camera, reports come out
// after the start-up frames, and closing waits for the thread before the camera goes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "CameraTwin.h"
#include "DeviceCam.h"
#include "DeviceMake.h"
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
  const int selects = twin.Selects();
  EXPECT_FALSE(twin.IsOpen());
  EXPECT_EQ(twin.MappedBuffers(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(twin.Selects(), selects) << "nothing touches the camera after Close";
  EXPECT_EQ(dev.Processing(), nullptr);
  EXPECT_EQ(dev.ReadReport(reinterpret_cast<unsigned char*>(&r), 24), 0);
}

// With nothing to report (the start-up frames), a read sleeps up to its short wait and returns
// nothing: the work thread neither spins nor stays deaf to its stop request.
TEST(DeviceCam, AReadWithoutAResultWaitsBrieflyThenReturnsNothing) {
  CCameraTwin twin(kNode, nullptr);
  CDeviceCam dev(CameraRecord(kNode), &twin);
  ASSERT_TRUE(dev.Open());
  unsigned char buffer[24];
  constexpr int kReads = 10;
  const auto start = Clock::now();
  for (int i = 0; i < kReads; ++i) EXPECT_EQ(dev.ReadReport(buffer, 24), 0);
  const auto spent = Clock::now() - start;
  EXPECT_GE(spent, std::chrono::milliseconds(kReads * CDeviceCam::kReadWaitMs));
  EXPECT_LT(spent, std::chrono::milliseconds(kReads * CDeviceCam::kReadWaitMs + 1000));
  dev.Close();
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

}  // namespace
