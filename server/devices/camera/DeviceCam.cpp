/*
 * Ties a camera to the image processing that reads it and passes the results on as reports. Open
 * creates the camera before the processing, which keeps a plain pointer to it, and Close takes
 * them down in the opposite order. ReadReport waits in the processing when there is one and
 * otherwise on the idle condition; WakeReader reaches both waits.
 */
#include "DeviceCam.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "BoardApp.h"
#include "CameraV4L2.h"
#include "Log.h"
#include "ProcessImage.h"
#include "V4L2Io.h"

CDeviceCam::CDeviceCam(const DeviceRecord& record, IV4L2Io* io)
    : CDeviceBase(record), m_Io(io ? *io : GetV4L2Io()) {}

CDeviceCam::~CDeviceCam() { Close(); }

bool CDeviceCam::Open() {
  // No node path is not an error: the device works without a camera, and its reads wait on the
  // idle condition.
  if (m_strPath.empty()) return true;
  Close();
  m_pCamera = std::make_unique<CameraV4L2>(m_Io);
  if (!m_pCamera->Open(m_strPath.c_str(), kWidth, kHeight, kRate)) {
    m_pCamera.reset();
    return false;
  }
  m_pProcess = std::make_unique<CProcessImage>(m_pCamera.get(), m_Settings);
  // The backoff and the listener are set before Start, so the thread has them from its beginning.
  m_pProcess->SetBackoff(m_Backoff);
  m_pProcess->SetLinkListener([](bool present) {
    if (IBoardApp* app = GetBoardApp()) app->UpdateLinkState(present);
  });
  if (!m_pProcess->Start()) {
    zlog::Error("camera %s: the image processing thread cannot start", m_strPath.c_str());
    Close();
    return false;
  }
  return true;
}

bool CDeviceCam::Configure() {
  m_bOpen = true;
  return true;
}

void CDeviceCam::Close() {
  m_bOpen = false;
  // The thread may be inside a capture: it has to be gone before the camera is.
  if (m_pProcess) m_pProcess->Stop();
  m_pProcess.reset();
  m_pCamera.reset();
}

int CDeviceCam::ReadReport(unsigned char* buffer, int length) {
  if (!buffer || length <= 0) return 0;
  const std::chrono::milliseconds wait(ReadWait());
  if (!m_pProcess) {
    std::unique_lock<std::mutex> lock(m_IdleMutex);
    const auto woken = [this] { return m_bIdleWoken; };
    if (wait.count() < 0)
      m_IdleWake.wait(lock, woken);
    else
      m_IdleWake.wait_for(lock, wait, woken);
    // Uses up the wake, so one WakeReader ends one idle read and the next waits again.
    m_bIdleWoken = false;
    return 0;
  }
  CamReport report;
  if (!m_pProcess->GetReport(&report, wait)) return 0;
  // A buffer longer than the report ends in zeros, and a shorter one gets the report's beginning.
  memset(buffer, 0, static_cast<size_t>(length));
  memcpy(buffer, &report, std::min<size_t>(sizeof report, static_cast<size_t>(length)));
  return length;
}

void CDeviceCam::WakeReader() {
  if (m_pProcess) m_pProcess->WakeReader();
  {
    std::lock_guard<std::mutex> lock(m_IdleMutex);
    // Set under the lock, so a wake that arrives just before the reader starts to wait is not
    // lost.
    m_bIdleWoken = true;
  }
  m_IdleWake.notify_all();
}

int CDeviceCam::WriteReport(const unsigned char*, int) { return 0; }

void CDeviceCam::SetScanWindow(uint64_t first, uint64_t second) {
  if (!m_pProcess) return;
  m_pProcess->SetScanWindow(static_cast<int32_t>(first & 0xFFFFFFFFu),
                            static_cast<int32_t>(first >> 32),
                            static_cast<int32_t>(second & 0xFFFFFFFFu),
                            static_cast<int32_t>(second >> 32));
}
