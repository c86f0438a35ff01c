// A simulated UVC camera behind the V4L2Io seam: one device node that answers the capability,
// crop, format, frame-rate, control and buffer requests as a UVC driver does, and makes YUYV
// frames from a CCameraScene at the frame rate it was given. Faults turn it into the awkward
// devices a real system meets (a node of another kind, a driver short of buffers, padded rows,
// a camera that only has MJPEG, ...). It stands for the kernel's driver: what the video library
// adds on top (format conversion) is CLibV4L2Twin's.
//
// Its MJPEG frames are a stand-in, not JPEG: the luma plane, uncompressed, between the JPEG
// start and end markers. Only CLibV4L2Twin reads them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CameraScene.h"
#include "V4L2Io.h"

struct CameraTwinFaults {
  bool notCharDevice = false;  // the node is a regular file
  bool notV4L2 = false;        // a character device of another driver (ENOTTY)
  bool noCapture = false;      // no video-capture capability
  bool noStreaming = false;    // no streaming i/o
  bool noYuyv = false;         // offers MJPEG only: answers a YUYV request with MJPEG
  bool formatError = false;    // refuses the format request (EINVAL)
  bool noMmap = false;         // refuses memory-mapped buffers (EINVAL)
  bool mmapFails = false;      // mapping a buffer fails (ENOMEM)
  int maxBuffers = 4;          // buffers granted at most
  bool badIndex = false;       // dequeued buffers carry an index past the granted ones
  int frameBytesDelta = 0;     // frames are this many bytes longer (or shorter) than asked
  int rowPadding = 0;          // YUYV rows are this many bytes longer than the pixels need
  int shortEvery = 0;          // every Nth frame carries only half its bytes (0: none)
  std::vector<uint32_t> missingControls;  // control identifiers the camera lacks
};

class CCameraTwin : public IV4L2Io {
 public:
  CCameraTwin(std::string node, std::shared_ptr<CCameraScene> scene, CameraTwinFaults faults = {});
  ~CCameraTwin() override;

  int Stat(const char* path, struct stat* st) override;
  int Open(const char* path, int flags) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* arg) override;
  void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) override;
  int Munmap(void* start, size_t length) override;
  // A timer descriptor that behaves as the node does under poll(): readable once a frame is due
  // and a buffer waits for it (the frame is made when it is dequeued), during a stall not before
  // the stall ends, and at once when the stream is off, the node closed or the camera unplugged.
  // Frames due while no buffer waits are dropped, as the driver drops them.
  int PollFd(int fd) override;

  // Unpaced, a frame is due whenever a buffer waits for one (benchmarks, long tests).
  void SetPaced(bool paced);

  // What the camera was told and did, for tests.
  int ControlValue(uint32_t id) const;
  int FramesMade() const;
  // How often the camera code asked for the descriptor to wait on (once per wait).
  int Waits() const;
  uint32_t PixelFormat() const;
  int Requests(unsigned long request) const;
  bool IsOpen() const;
  bool IsStreaming() const;
  int MappedBuffers() const;
  std::chrono::microseconds FramePeriod() const;

  static constexpr int kFd = 7000;

 private:
  struct Buffer {
    std::vector<uint8_t> bytes;
    bool mapped = false;
    bool queued = false;  // with the driver, waiting to be filled
    bool done = false;    // filled, waiting to be dequeued
    uint32_t sequence = 0;
    std::chrono::steady_clock::time_point stamp{};  // when the frame was complete
  };

  int Fail(int err) const;
  // Index into the control table, or -1 when the camera lacks the control.
  int FindControl(uint32_t id) const;
  int QueryCap(void* arg);
  int SetFormat(void* arg);
  int GetFormat(void* arg);
  int SetParm(void* arg);
  int QueryControl(void* arg);
  int SetControl(void* arg);
  int GetControl(void* arg);
  int RequestBuffers(void* arg);
  int QueryBuffer(void* arg);
  int QueueBuffer(void* arg);
  int DequeueBuffer(void* arg);
  int StreamOn(void* arg);
  int StreamOff(void* arg);
  // Fills the oldest queued buffer with the scene's next frame, complete at `stamp`.
  void MakeFrame(std::chrono::steady_clock::time_point stamp);
  // Makes the frames that fell due by `now` (or drops them when no buffer waits).
  void CatchUp(std::chrono::steady_clock::time_point now);
  // When the next frame can be made: the frame time, or the end of a stall.
  std::chrono::steady_clock::time_point NextDue(std::chrono::steady_clock::time_point now) const;
  // Sets the timer descriptor to what poll() on the node would show now.
  void Rearm();
  // Bytes per row and per frame of the current format (MJPEG: the most a frame may take).
  uint32_t BytesPerLine() const;
  size_t FrameBytes() const;
  // Bytes a whole frame carries when dequeued.
  size_t UsedBytes() const;
  // Lays the rendered YUYV picture into a buffer in the current format.
  void Pack(uint8_t* out) const;

  const std::string m_strNode;
  std::shared_ptr<CCameraScene> m_pScene;
  const CameraTwinFaults m_Faults;

  mutable std::mutex m_Mutex;
  bool m_bOpen = false;
  bool m_bStreaming = false;
  uint32_t m_nWidth = 640, m_nHeight = 480, m_nFps = 30;
  uint32_t m_nPixelFormat;
  std::vector<Buffer> m_Buffers;
  std::deque<uint32_t> m_Queued;  // filling order
  std::deque<uint32_t> m_Done;    // dequeuing order
  std::vector<int> m_ControlValues;
  std::vector<uint8_t> m_Picture;  // the scene's YUYV picture, before packing
  std::chrono::steady_clock::time_point m_NextFrame{};
  uint32_t m_nSequence = 0;
  bool m_bPaced = true;
  int m_nFrames = 0;
  int m_nWaits = 0;
  int m_nTimerFd = -1;
  std::vector<std::pair<unsigned long, int>> m_RequestCounts;
};
