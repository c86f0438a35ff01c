// A camera board: the device owns the camera and its image processing thread and hands the
// thread's results to the work thread as 24-byte reports. When the camera stalls and comes back,
// the whiteboard application hears "DisConnect" and "Connect" over the local link.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "Backoff.h"
#include "CamSettings.h"
#include "DeviceBase.h"

class CameraV4L2;
class CProcessImage;
class IV4L2Io;

class CDeviceCam : public CDeviceBase {
 public:
  static constexpr int kWidth = 320, kHeight = 240, kRate = 90;
  static constexpr int kReportLength = 24;

  // io: where the camera's node is reached (null: the kernel, or board-sim's cameras).
  explicit CDeviceCam(const DeviceRecord& record, IV4L2Io* io = nullptr);
  ~CDeviceCam() override;

  // Opens the camera and starts the image processing; a record without a node path opens nothing.
  bool Open() override;
  bool Configure() override;
  // Stops the image processing, waits for its end, then deletes the camera.
  void Close() override;
  // One report of the image processing, waiting up to the read wait for one (no limit when it
  // is negative; WakeReader ends the wait); the length when one was taken, else 0.
  int ReadReport(unsigned char* buffer, int length) override;
  void WakeReader() override;
  int WriteReport(const unsigned char* buffer, int length) override;
  // First value: x end in the low half, x start in the high half; second: y start low, y end high.
  void SetScanWindow(uint64_t firstCorner, uint64_t secondCorner) override;

  // Settings for the image processing instead of the configuration file's (tests).
  void SetSettings(const CCamSettings& settings) { m_Settings = settings; }
  // The waits between tries to reopen a stalled camera instead of 1 s doubling to 30 s (tests).
  void SetBackoff(const CBackoff& backoff) { m_Backoff = backoff; }
  CProcessImage* Processing() { return m_pProcess.get(); }
  CameraV4L2* Camera() { return m_pCamera.get(); }

 private:
  IV4L2Io& m_Io;
  std::optional<CCamSettings> m_Settings;
  CBackoff m_Backoff;
  std::unique_ptr<CameraV4L2> m_pCamera;
  std::unique_ptr<CProcessImage> m_pProcess;
  // Without an image processing thread a read waits here, as for a camera that shows nothing.
  std::mutex m_IdleMutex;
  std::condition_variable m_IdleWake;
  bool m_bIdleWoken = false;
};
