#include "CameraFeed.h"

#include <chrono>

#include "CameraV4L2.h"
#include "DeviceCam.h"
#include "InstallPaths.h"
#include "CamSettings.h"
#include "ProcessImage.h"
#include "V4L2Io.h"

CCameraFeed::CCameraFeed() = default;

CCameraFeed::~CCameraFeed() { Stop(); }

bool CCameraFeed::Start(const std::string& node, const Window& window) {
  Stop();
  m_pCamera = std::make_unique<CameraV4L2>(GetV4L2Io());
  // The size and rate the daemon uses, so the picture is the one its processing sees.
  if (!m_pCamera->Open(node.c_str(), CDeviceCam::kWidth, CDeviceCam::kHeight, CDeviceCam::kRate)) {
    m_pCamera.reset();
    return false;
  }
  CCamSettings settings;
  settings.LoadFile(paths::ConfigFile());
  m_pProcess = std::make_unique<CProcessImage>(m_pCamera.get(), settings);
  m_pProcess->SetScanWindow(window.xEnd, window.xStart, window.yStart, window.yEnd);
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Snapshot = Snapshot();
    m_Snapshot.window = window;
  }
  m_bStop = false;
  m_bRunning = true;
  m_Thread = std::thread(&CCameraFeed::Loop, this);
  return true;
}

void CCameraFeed::Stop() {
  m_bStop = true;
  if (m_Thread.joinable()) m_Thread.join();
  m_pProcess.reset();
  m_pCamera.reset();  // closes the node: the daemon may have the camera again
  m_bRunning = false;
}

CCameraFeed::Snapshot CCameraFeed::Take() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Snapshot;
}

void CCameraFeed::Loop() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point since = Clock::now();
  int framesSince = 0;
  const int readyAt = m_pProcess->Settings().nExpCount;
  while (!m_bStop) {
    // Step captures (bounded by the capture code's own wait) and runs the processing.
    if (!m_pProcess->Step()) {
      if (!m_pCamera->IsStreaming()) break;  // the camera is gone for good
      continue;
    }
    ++framesSince;
    const CSpotFinder& finder = m_pProcess->Finder();
    std::lock_guard<std::mutex> lock(m_Mutex);
    Snapshot& s = m_Snapshot;
    s.width = kCamWidth;
    s.height = kCamHeight;
    // The camera's current picture, also while the processing is still tuning it.
    s.rgb.resize(kCamImageBytes);
    m_pCamera->ToRGB(s.rgb.data());
    s.frames = m_pProcess->FrameCounter();
    s.ready = s.frames > readyAt;
    s.exposureStep = m_pProcess->ExposureStep();
    s.spots.clear();
    if (s.ready)
      for (int i = 0; i < finder.Count(); ++i) {
        const CamSpot& c = finder.Spot(i);
        s.spots.push_back({c.xMin, c.yMin, c.xMax, c.yMax});
      }
    const double elapsed = std::chrono::duration<double>(Clock::now() - since).count();
    if (elapsed >= 1.0) {
      s.fps = framesSince / elapsed;
      since = Clock::now();
      framesSince = 0;
    }
  }
  m_bRunning = false;
}
