// The camera against a simulated UVC camera: opening, the requests it makes, the devices it must
// refuse, the frames it must drop, the lost-frame shutdown and the colour conversion; and through
// the video library's twin, the cameras that give no YUYV or pad their rows.
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Backoff.h"
#include "CameraTwin.h"
#include "CameraV4L2.h"
#include "LibV4L2Twin.h"
#include "WakeSignal.h"

namespace {

const char* kNode = "/dev/video-twin";

// Fails the first `failures` requests of one kind with EINTR, as a signal arriving would.
class CInterruptingIo : public IV4L2Io {
 public:
  CInterruptingIo(IV4L2Io& inner, unsigned long request, int failures)
      : m_Inner(inner), m_nRequest(request), m_nLeft(failures) {}
  int Stat(const char* p, struct stat* st) override { return m_Inner.Stat(p, st); }
  int Open(const char* p, int f) override { return m_Inner.Open(p, f); }
  int Close(int fd) override { return m_Inner.Close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    if (request == m_nRequest && m_nLeft > 0) {
      --m_nLeft;
      errno = EINTR;
      return -1;
    }
    return m_Inner.Ioctl(fd, request, arg);
  }
  void* Mmap(size_t l, int p, int f, int fd, off_t o) override { return m_Inner.Mmap(l, p, f, fd, o); }
  int Munmap(void* s, size_t l) override { return m_Inner.Munmap(s, l); }
  int PollFd(int fd) override { return m_Inner.PollFd(fd); }

 private:
  IV4L2Io& m_Inner;
  unsigned long m_nRequest;
  int m_nLeft;
};

struct Rig {
  explicit Rig(CameraTwinFaults faults = {})
      : scene(std::make_shared<CCameraScene>()),
        twin(kNode, scene, std::move(faults)),
        owned(std::make_unique<CameraV4L2>(twin)),
        camera(*owned) {}
  std::shared_ptr<CCameraScene> scene;
  CCameraTwin twin;
  std::unique_ptr<CameraV4L2> owned;
  CameraV4L2& camera;
};

// Mean luma of the current frame.
double MeanLuma(CameraV4L2& camera) {
  std::vector<unsigned char> grey(320 * 240 * 3);
  camera.ToGray(grey.data());
  double sum = 0;
  for (size_t i = 0; i < grey.size(); i += 3) sum += grey[i];
  return sum / (320 * 240);
}

TEST(CameraV4L2, OpensStreamingYuyvAt90WithFourBuffersAndTheControlRanges) {
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  EXPECT_TRUE(rig.camera.IsStreaming());
  EXPECT_TRUE(rig.twin.IsStreaming());
  EXPECT_EQ(rig.camera.Buffers(), 4);
  EXPECT_EQ(rig.twin.MappedBuffers(), 4);
  EXPECT_EQ(rig.twin.FramePeriod().count(), 1000000 / 90);
  EXPECT_EQ(rig.camera.GetControlMax(CCameraBase::kExposure), 5000);
  EXPECT_EQ(rig.camera.GetControlMin(CCameraBase::kBrightness), -64);
  EXPECT_EQ(rig.camera.GetControlDefault(CCameraBase::kSaturation), 64);
  ASSERT_TRUE(rig.camera.Capture(10000, 500));
  // The camera makes frames on its own clock: on a loaded machine a second may fall due first.
  EXPECT_GE(rig.twin.FramesMade(), 1);
}

// The driver stamps each frame with when it came, on the frame timetable, not when it was
// dequeued, so that a reader learns how long a frame waited for it.
TEST(CameraV4L2, FramesCarryTheDriversStampOnTheFrameTimetable) {
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  const int64_t period = rig.twin.FramePeriod().count() * 1000;
  std::vector<FrameTimes> frames;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(rig.camera.Capture(10000, 500));
    frames.push_back(rig.camera.CurrentFrameTimes());
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameTimes& t = frames[i];
    ASSERT_GT(t.stampNs, 0) << i;
    EXPECT_LE(t.stampNs, t.wokeNs) << i;
    EXPECT_LE(t.wokeNs, t.takenNs) << i;
    if (i == 0) continue;
    const int64_t apart = t.stampNs - frames[i - 1].stampNs;
    EXPECT_EQ(apart % period, 0) << i;
    EXPECT_GE(apart, period) << i;
  }
}

TEST(CameraV4L2, ClosingReleasesEveryBufferAndTheNode) {
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  ASSERT_TRUE(rig.camera.Capture(10000, 500));
  rig.owned.reset();
  EXPECT_FALSE(rig.twin.IsOpen());
  EXPECT_EQ(rig.twin.MappedBuffers(), 0);
  EXPECT_EQ(rig.twin.Requests(VIDIOC_STREAMOFF), 1);
}

// Devices the camera must refuse, with what it says about each. The node is always left closed.
TEST(CameraV4L2, RefusesUnusableDevicesWithTheirMessage) {
  struct Case {
    const char* name;
    CameraTwinFaults faults;
    const char* path;
    const char* message;
  };
  auto with = [](auto set) {
    CameraTwinFaults f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {"missing node", {}, "/dev/video-none", "Cannot identify '/dev/video-none' :2, "},
      {"regular file", with([](auto& f) { f.notCharDevice = true; }), kNode, "/dev/video-twin is no device"},
      {"other driver", with([](auto& f) { f.notV4L2 = true; }), kNode, "/dev/video-twin is no V4L2 device"},
      {"no capture", with([](auto& f) { f.noCapture = true; }), kNode,
       "/dev/video-twin is no video capture device"},
      {"no streaming", with([](auto& f) { f.noStreaming = true; }), kNode,
       "/dev/video-twin does not support streaming i/o"},
      // Without the video library nothing turns its MJPEG into RGB24.
      {"no YUYV", with([](auto& f) { f.noYuyv = true; }), kNode,
       "/dev/video-twin does not deliver YUYV or RGB24 320 x 240"},
      {"format refused", with([](auto& f) { f.formatError = true; }), kNode, "VIDIOC_S_FMT error 22, "},
      {"no mmap", with([](auto& f) { f.noMmap = true; }), kNode,
       "/dev/video-twin does not support memory mapping"},
      {"mmap fails", with([](auto& f) { f.mmapFails = true; }), kNode, "mmap error 12, "},
      {"one buffer", with([](auto& f) { f.maxBuffers = 1; }), kNode,
       "Insufficient buffer memory on /dev/video-twin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.faults);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.camera.Open(c.path, 320, 240, 90));
    std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_FALSE(rig.camera.IsStreaming());
    EXPECT_FALSE(rig.twin.IsOpen());
    EXPECT_EQ(rig.twin.MappedBuffers(), 0);
    EXPECT_FALSE(rig.camera.Capture(10000, 50));
  }
}

// Frames a driver should never hand out are dropped, short ones counted; a longer frame holds a
// whole one and is taken. The stream itself goes on.
TEST(CameraV4L2, DropsFramesWithABadIndexOrTooFewBytes) {
  struct Case {
    const char* name;
    bool badIndex;
    int delta;
    bool taken;
    bool counted;
  };
  const Case cases[] = {{"index out of range", true, 0, false, false},
                        {"short by two rows", false, -1280, false, true},
                        {"short by one byte", false, -1, false, true},
                        {"longer than a frame", false, 640, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraTwinFaults faults;
    faults.badIndex = c.badIndex;
    faults.frameBytesDelta = c.delta;
    Rig rig(faults);
    ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
    EXPECT_EQ(rig.camera.Capture(10000, 250), c.taken);
    EXPECT_GE(rig.twin.FramesMade(), c.taken ? 1 : 2);
    EXPECT_EQ(rig.camera.ShortFrames() > 0, c.counted);
    if (c.counted) {
      // Every frame read was counted; one made after the capture gave up is never read.
      EXPECT_GE(rig.camera.ShortFrames(), 2);
      EXPECT_LE(rig.camera.ShortFrames(), rig.twin.FramesMade());
    }
    EXPECT_TRUE(rig.camera.IsStreaming());
  }
}

TEST(CameraV4L2, ControlRequestsAreRepeatedWhileInterruptedUpToAHundredTimes) {
  for (int failures : {99, 100}) {
    SCOPED_TRACE(failures);
    auto scene = std::make_shared<CCameraScene>();
    CCameraTwin twin(kNode, scene);
    CInterruptingIo io(twin, VIDIOC_QUERYCAP, failures);
    CameraV4L2 camera(io);
    testing::internal::CaptureStdout();
    const bool opened = camera.Open(kNode, 320, 240, 90);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(opened, failures < 100);
    if (!opened) {
      EXPECT_NE(out.find("VIDIOC_QUERYCAP error 4, "), std::string::npos) << out;
    }
  }
}

TEST(CameraV4L2, SetControlRefusesValuesOutsideTheDriversRangeWithoutARequest) {
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  const int before = rig.twin.Requests(VIDIOC_S_CTRL);
  EXPECT_FALSE(rig.camera.SetControl(CCameraBase::kExposure, 5001));
  EXPECT_FALSE(rig.camera.SetControl(CCameraBase::kBrightness, -65));
  EXPECT_FALSE(rig.camera.SetControl(7, 0));
  EXPECT_FALSE(rig.camera.SetControl(-1, 0));
  EXPECT_EQ(rig.twin.Requests(VIDIOC_S_CTRL), before);
  EXPECT_TRUE(rig.camera.SetControl(CCameraBase::kExposure, 5000));
  EXPECT_EQ(rig.twin.ControlValue(V4L2_CID_EXPOSURE_ABSOLUTE), 5000);
}

TEST(CameraV4L2, AControlTheCameraLacksIsReportedAndRefused) {
  CameraTwinFaults faults;
  faults.missingControls = {V4L2_CID_HUE};
  Rig rig(faults);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("3 is not supported"), std::string::npos);
  EXPECT_FALSE(rig.camera.SetControl(CCameraBase::kHue, 5));
  // Its range reads 0 to 0, so 0 goes to the camera, which refuses it.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(rig.camera.SetControl(CCameraBase::kHue, 0));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("3error setting"), std::string::npos);
}

// A stalled camera: each capture sleeps in one wait on the node for as long as it may take (no
// attempt wakes it, nothing is dequeued), and a second without frames shuts the stream down; the
// camera itself does not reopen it (the image processing does, at its own pace).
TEST(CameraV4L2, StopsStreamingAfterOneSecondWithoutFramesWaitingInOnePiece) {
  Rig rig;
  CWakeSignal wake;
  rig.camera.SetWakeFd(wake.Fd());
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  SimCameraCommand stall;
  stall.type = SimCameraCommand::kStall;
  stall.milliseconds = 5000;
  rig.scene->Apply(stall);
  const int waitsBefore = rig.twin.Waits();
  const int dequeuesBefore = rig.twin.Requests(VIDIOC_DQBUF);
  EXPECT_FALSE(rig.camera.Capture(10000, 500));
  EXPECT_TRUE(rig.camera.IsStreaming());
  EXPECT_GE(rig.camera.LostMicros(), 500000);
  EXPECT_FALSE(rig.camera.Capture(10000, 500));
  EXPECT_FALSE(rig.camera.IsStreaming());
  EXPECT_FALSE(rig.twin.IsOpen());
  EXPECT_LE(rig.twin.Waits() - waitsBefore, 4) << "the capture polled instead of sleeping";
  EXPECT_EQ(rig.twin.Requests(VIDIOC_DQBUF), dequeuesBefore) << "woken without a frame";
  const int waitsStopped = rig.twin.Waits();
  EXPECT_FALSE(rig.camera.Capture(10000, 500));
  EXPECT_EQ(rig.twin.Waits(), waitsStopped) << "no attempt once stopped";
  // Reopening takes the node, size and rate of the first opening.
  ASSERT_TRUE(rig.camera.Reopen());
  EXPECT_TRUE(rig.camera.IsStreaming());
  EXPECT_TRUE(rig.twin.IsStreaming());
  EXPECT_EQ(rig.twin.FramePeriod().count(), 1000000 / 90);
  EXPECT_EQ(rig.camera.PixelFormat(), V4L2_PIX_FMT_YUYV);
}

// A raised wake descriptor ends a capture that waits on a stalled camera at once, and the stream
// goes on; without one, the waits are cut into attempts so that the caller gets control back.
TEST(CameraV4L2, AWakeEndsACaptureAtOnce) {
  using Clock = std::chrono::steady_clock;
  Rig rig;
  CWakeSignal wake;
  rig.camera.SetWakeFd(wake.Fd());
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  SimCameraCommand stall;
  stall.type = SimCameraCommand::kStall;
  stall.milliseconds = 5000;
  rig.scene->Apply(stall);
  wake.Raise();
  const auto start = Clock::now();
  EXPECT_FALSE(rig.camera.Capture(10000, 3000));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_TRUE(rig.camera.IsStreaming());

  rig.camera.SetWakeFd(-1);
  const int waitsBefore = rig.twin.Waits();
  EXPECT_FALSE(rig.camera.Capture(10000, 100));
  EXPECT_GE(rig.twin.Waits() - waitsBefore, 3);
}

// The simulated node's descriptor shows what a video node shows under poll(): nothing during a
// stall, a frame once the stall is over, and an error at once when the stream is off or the
// camera unplugged.
TEST(CameraTwin, ItsDescriptorIsReadableWhenAFrameIsDueOrTheStreamFailed) {
  using Clock = std::chrono::steady_clock;
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  SimCameraCommand stall;
  stall.type = SimCameraCommand::kStall;
  stall.milliseconds = 300;
  rig.scene->Apply(stall);
  const auto stalled = Clock::now();
  const int fd = rig.twin.PollFd(CCameraTwin::kFd);
  ASSERT_GE(fd, 0);
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "readable during a stall";
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_GE(Clock::now() - stalled, std::chrono::milliseconds(250));
  ASSERT_TRUE(rig.camera.Capture(10000, 500));
  EXPECT_GE(rig.twin.FramesMade(), 1);
  // Stalled again: once the frames made before are taken, not readable until the stall ends,
  // however many frame periods pass.
  rig.scene->Apply(stall);
  p.fd = rig.twin.PollFd(CCameraTwin::kFd);
  for (int i = 0; i < 4 && poll(&p, 1, 0) == 1; ++i) ASSERT_TRUE(rig.camera.Capture(10000, 50));
  p.fd = rig.twin.PollFd(CCameraTwin::kFd);
  EXPECT_EQ(poll(&p, 1, 100), 0);
  rig.scene->SetGone();
  p.fd = rig.twin.PollFd(CCameraTwin::kFd);
  EXPECT_EQ(poll(&p, 1, 0), 1) << "an unplugged camera wakes its reader";
  v4l2_buffer buf{};
  buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buf.memory = V4L2_MEMORY_MMAP;
  EXPECT_EQ(rig.twin.Ioctl(CCameraTwin::kFd, VIDIOC_DQBUF, &buf), -1);
  EXPECT_EQ(errno, ENODEV);
}

TEST(CameraTwin, AStreamTurnedOffMakesItsDescriptorReadable) {
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  SimCameraCommand stall;
  stall.type = SimCameraCommand::kStall;
  stall.milliseconds = 5000;
  rig.scene->Apply(stall);
  pollfd p{rig.twin.PollFd(CCameraTwin::kFd), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  ASSERT_EQ(rig.twin.Ioctl(CCameraTwin::kFd, VIDIOC_STREAMOFF, &type), 0);
  EXPECT_EQ(poll(&p, 1, 0), 1);
}

TEST(CameraV4L2, ConvertsYuyvToRgb) {
  struct Case {
    unsigned char yuyv[4];
    unsigned char rgb[6];
  };
  // dR = (3V - 384) >> 1, dG = (3U + 6V - 1152) >> 3, dB = (129U - 16512) >> 6, clamped.
  const Case cases[] = {
      {{128, 128, 128, 128}, {128, 128, 128, 128, 128, 128}},
      {{0, 128, 255, 128}, {0, 0, 0, 255, 255, 255}},
      {{100, 0, 200, 255}, {255, 53, 0, 255, 153, 0}},
      {{50, 255, 60, 0}, {0, 99, 255, 0, 109, 255}},
  };
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
    ASSERT_TRUE(rig.camera.Capture(10000, 500));
    unsigned char* frame = const_cast<unsigned char*>(rig.camera.Frame());
    for (size_t i = 0; i < 320 * 240 * 2; i += 4) std::copy(c.yuyv, c.yuyv + 4, frame + i);
    std::vector<unsigned char> rgb(320 * 240 * 3);
    rig.camera.ToRGB(rgb.data());
    EXPECT_EQ(std::vector<unsigned char>(rgb.begin(), rgb.begin() + 6),
              std::vector<unsigned char>(c.rgb, c.rgb + 6))
        << int(c.yuyv[0]) << " " << int(c.yuyv[1]) << " " << int(c.yuyv[2]) << " " << int(c.yuyv[3]);
    EXPECT_EQ(rgb[rgb.size() - 1], c.rgb[5]);
  }
}

// The simulated camera reacts to its controls as a camera does: a shorter exposure darkens the
// picture, brightness lifts it.
TEST(CameraTwin, FramesFollowExposureAndBrightness) {
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  auto mean = [&](int exposure, int brightness) {
    EXPECT_TRUE(rig.camera.SetControl(CCameraBase::kExposure, exposure));
    EXPECT_TRUE(rig.camera.SetControl(CCameraBase::kBrightness, brightness));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(rig.camera.Capture(10000, 500));
    return MeanLuma(rig.camera);
  };
  const double full = mean(156, 0), half = mean(78, 0), lifted = mean(78, 64);
  EXPECT_NEAR(half, full / 2, 1.5);
  EXPECT_NEAR(lifted - half, 4, 1);
}

TEST(CameraTwin, DrawsSpotsWhereAsked) {
  Rig rig;
  ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
  rig.scene->SetSpots({SimSpot{40, 200, 8}});
  ASSERT_TRUE(rig.camera.Capture(10000, 500));
  std::vector<unsigned char> grey(320 * 240 * 3);
  rig.camera.ToGray(grey.data());
  EXPECT_EQ(grey[(200 * 320 + 40) * 3], 255);
  EXPECT_LT(grey[(200 * 320 + 50) * 3], 40);
  EXPECT_LT(grey[(100 * 320 + 40) * 3], 40);
}

// A camera through the video library: what the camera offers, what the capture gets, and the
// picture it shows, with padding bytes and the library's conversion on the way.
struct LibRig {
  explicit LibRig(CameraTwinFaults faults = {})
      : scene(std::make_shared<CCameraScene>()),
        twin(kNode, scene, std::move(faults)),
        library(twin),
        camera(library) {}
  std::shared_ptr<CCameraScene> scene;
  CCameraTwin twin;
  CLibV4L2Twin library;
  CameraV4L2 camera;
};

TEST(CameraV4L2, TakesYuyvOrTheLibrarysRgb24AndReadsPaddedRowsAtTheirStride) {
  struct Case {
    const char* name;
    bool mjpegOnly;
    int padding;
    uint32_t format;  // what the capture gets
    int stride;
    bool converted;
  };
  const Case cases[] = {
      {"YUYV camera", false, 0, V4L2_PIX_FMT_YUYV, 640, false},
      {"YUYV camera with padded rows", false, 64, V4L2_PIX_FMT_YUYV, 704, false},
      {"MJPEG-only camera: RGB24 from the library", true, 0, V4L2_PIX_FMT_RGB24, 960, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraTwinFaults faults;
    faults.noYuyv = c.mjpegOnly;
    faults.rowPadding = c.padding;
    LibRig rig(faults);
    ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
    EXPECT_EQ(rig.camera.PixelFormat(), c.format);
    EXPECT_EQ(rig.camera.BytesPerLine(), c.stride);
    EXPECT_EQ(rig.twin.PixelFormat(), c.mjpegOnly ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV);
    rig.scene->SetSpots({SimSpot{300, 200, 8}});
    ASSERT_TRUE(rig.camera.Capture(10000, 500));
    EXPECT_EQ(rig.library.Converted() > 0, c.converted);
    EXPECT_EQ(rig.camera.ShortFrames(), 0);
    // The spot where the scene put it, and only there: the padding's bright bytes, read as
    // pixels, would light the end of every row and shift the rows after it.
    std::vector<unsigned char> rgb(320 * 240 * 3);
    rig.camera.ToRGB(rgb.data());
    auto at = [&](int x, int y) { return rgb[(y * 320 + x) * 3] + rgb[(y * 320 + x) * 3 + 1] + rgb[(y * 320 + x) * 3 + 2]; };
    EXPECT_GE(at(300, 200), 700);
    EXPECT_LT(at(300, 190), 120);
    int lit = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) lit += at(x, y) > 400;
    EXPECT_GT(lit, 30);
    EXPECT_LT(lit, 80) << "lit pixels outside the spot";
    std::vector<unsigned char> grey(320 * 240 * 3);
    rig.camera.ToGray(grey.data());
    EXPECT_EQ(grey[(200 * 320 + 300) * 3], 255);
    EXPECT_LT(grey[(100 * 320 + 319) * 3], 40);
  }
}

// Short frames, from the driver itself or from the library's conversion of a short MJPEG frame,
// are dropped and counted; the whole frames between them are taken.
TEST(CameraV4L2, ShortFramesAreDroppedAndCountedAndTheWholeOnesTaken) {
  for (bool mjpegOnly : {false, true}) {
    SCOPED_TRACE(mjpegOnly ? "MJPEG through the library" : "YUYV");
    CameraTwinFaults faults;
    faults.noYuyv = mjpegOnly;
    faults.shortEvery = 2;
    LibRig rig(faults);
    ASSERT_TRUE(rig.camera.Open(kNode, 320, 240, 90));
    // Frames 0, 2, 4 and 6 are whole, 1, 3 and 5 short.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(rig.camera.Capture(10000, 500)) << i;
    // More frames fall due while a loaded machine is slow to read them.
    EXPECT_GE(rig.twin.FramesMade(), 7);
    EXPECT_EQ(rig.camera.ShortFrames(), 3);
    EXPECT_EQ(rig.camera.LostMicros(), 0);
  }
}

TEST(Backoff, DoublesFromTheFirstWaitUpToTheLongest) {
  using std::chrono::milliseconds;
  CBackoff product;
  std::vector<long> waits;
  for (int i = 0; i < 8; ++i) waits.push_back(static_cast<long>(product.Next().count()));
  EXPECT_EQ(waits, (std::vector<long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  product.Reset();
  EXPECT_EQ(product.Next(), milliseconds(1000));
  CBackoff quick(milliseconds(20), milliseconds(50));
  EXPECT_EQ(quick.Next(), milliseconds(20));
  EXPECT_EQ(quick.Next(), milliseconds(40));
  EXPECT_EQ(quick.Next(), milliseconds(50));
}

}  // namespace
