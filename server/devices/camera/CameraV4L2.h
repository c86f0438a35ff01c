// A Video4Linux2 camera: memory-mapped streaming capture through the V4L2Io seam (the video
// library on the kernel, or a simulated camera). YUYV frames when the camera has them at the
// size asked for, otherwise RGB24, which the video library converts from the camera's format.
// Rows may be padded (bytes per line above what the pixels need); a frame with fewer bytes than
// a whole one is dropped and counted.
#pragma once

#include <linux/videodev2.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CameraBase.h"
#include "V4L2Io.h"

class CameraV4L2 : public CCameraBase {
 public:
  explicit CameraV4L2(IV4L2Io& io);
  ~CameraV4L2() override;

  void ToRGB(unsigned char* rgb) override;
  void ToGray(unsigned char* rgb) override;
  bool Open(const char* path, int width, int height, int rate) override;
  bool SetControl(int index, int value) override;
  // Blocks in poll() on the node (and the wake descriptor) until a frame is ready.
  bool Capture(long attemptUs, long totalMs) override;
  void SetWakeFd(int fd) override { m_nWakeFd = fd; }
  FrameTimes CurrentFrameTimes() const override { return m_Times; }
  int GetControlMin(int index) override;
  int GetControlMax(int index) override;
  int GetControlDefault(int index) override;
  // Open again with the node, size and rate of the last Open.
  bool Reopen() override;
  bool IsStreaming() const override { return m_bStreaming; }
  bool NodeExists() override;

  // Dequeues one frame into the frame buffer; null when none could be had.
  const unsigned char* Get();

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Buffers() const { return m_iBuffers; }
  const unsigned char* Frame() const { return m_Frame.data(); }
  int64_t LostMicros() const { return m_nLostUs; }
  uint32_t PixelFormat() const { return m_nPixelFormat; }
  int BytesPerLine() const { return m_nBytesPerLine; }
  // Frames dropped because they carried fewer bytes than a whole frame (any thread).
  int64_t ShortFrames() const { return m_nShortFrames; }

  // Longest run without frames before the stream is shut down (Reopen brings it back).
  static constexpr int64_t kLostLimitUs = 1000000;

 private:
  struct Mapped {
    void* start;
    size_t length;
  };
  struct Control {
    uint32_t id;
    int max, min, def;
  };

  // ioctl, repeated while it is interrupted (at most 100 times).
  int Xioctl(unsigned long request, void* arg);
  // "<request> error <errno>, <text>" on standard output.
  void ReportError(const char* what) const;
  // A failure text on standard error (unless quiet).
  void Complain(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

  bool OpenDevice();
  bool InitDevice();
  bool SetFormat();
  // Asks for a pixel format at the requested size; true when the camera gives exactly that.
  bool TryFormat(uint32_t pixelFormat);
  enum Ready { kReadyNone, kReadyFrame, kReadyWoken, kReadyFailed };
  // Waits until the node is readable, the wake descriptor is raised, or `waitUs` passes.
  Ready WaitForFrame(int64_t waitUs);
  // Copies a dequeued frame's rows into the frame buffer; false for a short frame.
  bool TakeFrame(const v4l2_buffer& buf);
  void QueryControls();
  bool InitMmap();
  bool StartCapturing();
  void StopCapturing();
  void UninitDevice();
  void CloseDevice();
  // Stops capturing, releases the mapping and closes the node.
  void Shutdown();

  IV4L2Io& m_Io;
  std::string m_strPath;
  std::string m_strNode;  // kept for reopening after a failed or stopped stream
  int m_nFd = -1;
  int m_nWakeFd = -1;
  bool m_bStreaming = false;
  int m_nWidth = 0, m_nHeight = 0, m_nRate = 0, m_nHalfWidth = 0;
  uint32_t m_nPixelFormat = 0;  // V4L2_PIX_FMT_YUYV or V4L2_PIX_FMT_RGB24
  int m_nRowBytes = 0;          // bytes of one row's pixels
  int m_nBytesPerLine = 0;      // the driver's row stride, at least m_nRowBytes
  std::vector<unsigned char> m_Frame;  // width x height x 4 bytes; rows without padding
  std::vector<Mapped> m_Buffers;
  int m_iBuffers = 0;
  Control m_Controls[kControls];
  int64_t m_nLostUs = 0;
  FrameTimes m_Times;  // of the frame in m_Frame
  std::atomic<int64_t> m_nShortFrames{0};
  // Said once per camera, however often the stream is reopened: the first short frame (the rest
  // are counted) and the format the library converts to.
  bool m_bShortSaid = false;
  bool m_bRgbSaid = false;
  // Reopening says why it failed once, not on every try.
  bool m_bReopenFailed = false;
  bool m_bQuiet = false;
};
