// A Video4Linux2 camera: memory-mapped streaming capture of YUYV frames, through the V4L2Io seam
// (the kernel, or a simulated camera).
#pragma once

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
  bool Capture(long attemptUs, long totalMs) override;
  int GetControlMin(int index) override;
  int GetControlMax(int index) override;
  int GetControlDefault(int index) override;

  // Dequeues one frame into the frame buffer; null when none could be had.
  const unsigned char* Get();

  bool IsStreaming() const { return m_bStreaming; }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int Buffers() const { return m_iBuffers; }
  const unsigned char* Frame() const { return m_Frame.data(); }
  int64_t LostMicros() const { return m_nLostUs; }

  // Longest run without frames before the stream is shut down for good.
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
  static void ReportError(const char* what);

  bool OpenDevice();
  bool InitDevice();
  bool SetFormat();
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
  int m_nFd = -1;
  bool m_bStreaming = false;
  int m_nWidth = 0, m_nHeight = 0, m_nRate = 0, m_nHalfWidth = 0;
  std::vector<unsigned char> m_Frame;  // width x height x 4 bytes
  std::vector<Mapped> m_Buffers;
  int m_iBuffers = 0;
  Control m_Controls[kControls];
  int64_t m_nLostUs = 0;
};
