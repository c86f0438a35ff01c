// A camera watching the board: opened on a device node with a frame size and rate, it captures
// frames one at a time and converts the current one to RGB; it has seven picture controls.
#pragma once

#include <cstdint>

// When the current frame came, on CLOCK_MONOTONIC in ns (0: not known): the driver's time stamp
// (the frame became readable), the end of the wait for it, and when it was taken from the driver.
struct FrameTimes {
  int64_t stampNs = 0;
  int64_t wokeNs = 0;
  int64_t takenNs = 0;
};

class CCameraBase {
 public:
  CCameraBase() = default;
  virtual ~CCameraBase() = default;
  CCameraBase(const CCameraBase&) = delete;
  CCameraBase& operator=(const CCameraBase&) = delete;

  // The current frame as 24-bit RGB, height x width x 3 bytes, row by row.
  virtual void ToRGB(unsigned char* rgb) { (void)rgb; }
  // The current frame's luma as grey RGB pixels, same layout.
  virtual void ToGray(unsigned char* rgb) { (void)rgb; }
  virtual bool Open(const char* path, int width, int height, int rate) {
    (void)path, (void)width, (void)height, (void)rate;
    return true;
  }
  // Picture control 0..6 (brightness, contrast, saturation, hue, sharpness, gain, exposure).
  virtual bool SetControl(int index, int value) {
    (void)index, (void)value;
    return true;
  }
  // Waits for the next frame, for about totalMs in all; false without one. A camera with a wake
  // descriptor waits in one piece, otherwise in attempts of attemptUs.
  virtual bool Capture(long attemptUs, long totalMs) {
    (void)attemptUs, (void)totalMs;
    return true;
  }
  virtual FrameTimes CurrentFrameTimes() const { return {}; }
  // A descriptor that, once readable, ends every wait for a frame at once (a stop request).
  virtual void SetWakeFd(int fd) { (void)fd; }
  // After the stream was shut down: opens it again as it was opened; false when it cannot.
  virtual bool Reopen() { return false; }
  virtual bool IsStreaming() const { return true; }
  // Whether the device node is still there (the camera was not unplugged).
  virtual bool NodeExists() { return true; }
  virtual int GetControlMin(int index) { return (void)index, 0; }
  virtual int GetControlMax(int index) { return (void)index, 0; }
  virtual int GetControlDefault(int index) { return (void)index, 0; }

  static constexpr int kControls = 7;
  enum { kBrightness, kContrast, kSaturation, kHue, kSharpness, kGain, kExposure };
};
