#include "ProcessImage.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "InstallPaths.h"
#include "Log.h"

namespace {

constexpr long kAttemptUs = 10000;
constexpr long kCaptureMs = 500;
constexpr int kTooBright = 30;  // mean brightness above which the exposure goes down a step

}  // namespace

CProcessImage::CProcessImage(CCameraBase* camera, std::optional<CCamSettings> settings)
    : m_pCamera(camera),
      m_Settings(settings.value_or(CCamSettings())),
      m_bLoadSettings(!settings),
      m_Background(kCamImageBytes, 0),
      m_Current(kCamImageBytes, 0),
      m_Scratch(kCamImageBytes, 0) {
  m_nExposure = m_Settings.nExposure;
}

CProcessImage::~CProcessImage() { Stop(); }

bool CProcessImage::Start() {
  if (m_Thread.joinable()) return false;
  m_bStop = false;
  m_StopSignal.Drain();
  m_pCamera->SetWakeFd(m_StopSignal.Fd());
  try {
    m_Thread = std::thread(&CProcessImage::Entry, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CProcessImage::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_StopMutex);
    m_bStop = true;
  }
  m_StopSignal.Raise();
  m_StopWake.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
  if (m_pCamera) m_pCamera->SetWakeFd(-1);  // the signal goes with this object; the camera stays
}

bool CProcessImage::WaitForStop(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(m_StopMutex);
  return m_StopWake.wait_for(lock, wait, [this] { return m_bStop.load(); });
}

void CProcessImage::Entry() {
  // Named for the per-thread counters (top -H, the idle benchmark).
  pthread_setname_np(pthread_self(), "board-camera");
  if (m_bLoadSettings) {
    m_Settings.LoadFile(paths::ConfigFile());
    m_nExposure = m_Settings.nExposure;
  }
  while (!m_bStop) {
    // The capture waits for the camera's next frame: no pause between frames is needed.
    if (!Step() && !m_pCamera->IsStreaming()) Recover();
  }
}

bool CProcessImage::Step() {
  if (!m_pCamera->Capture(kAttemptUs, kCaptureMs)) return false;
  if (m_bOutage) EndOutage();
  m_nFrame = OnFrame(m_nFrame);
  return true;
}

void CProcessImage::Recover() {
  if (!m_bOutage) BeginOutage();
  if (WaitForStop(m_Backoff.Next())) return;
  if (!m_pCamera->NodeExists()) {
    if (!m_bSaidGone) zlog::Message("camera: its node is gone; not reopened while it is missing");
    m_bSaidGone = true;
    return;
  }
  if (m_pCamera->Reopen()) {
    if (!m_bSaidReopened) zlog::Message("camera: stream reopened; waiting for frames");
    m_bSaidReopened = true;
  } else if (!m_bSaidRetrying) {
    zlog::Message("camera: the stream cannot be reopened yet; trying again at growing intervals");
    m_bSaidRetrying = true;
  }
}

// The touches in progress end (a held pointer comes up) and the key decoding starts afresh.
void CProcessImage::BeginOutage() {
  m_bOutage = true;
  m_bSaidRetrying = m_bSaidReopened = m_bSaidGone = false;
  zlog::Message("camera: no frames for a second; stream closed, board reported gone, reopening");
  m_Blink = CBlinkDecoder();
  CamEntry lifted;
  lifted.kind = CamEntry::kLifted;
  m_Queue.Put(lifted);
  if (m_Listener) m_Listener(false);
}

void CProcessImage::EndOutage() {
  m_bOutage = false;
  m_Backoff.Reset();
  zlog::Message("camera: frames again; board reported present");
  if (m_Listener) m_Listener(true);
}

int CProcessImage::ExposureValue(int step) {
  const double value = 10000.0 * std::pow(2.0, step);
  return value >= INT_MAX ? INT_MAX : static_cast<int>(value);
}

void CProcessImage::SetExposureStep(int step) {
  m_pCamera->SetControl(CCameraBase::kExposure, ExposureValue(step));
}

int CProcessImage::OnFrame(int s) {
  const int e = m_Settings.nExpCount;
  if (s > e) {
    m_pCamera->ToRGB(m_Current.data());
    ProcessFrame();
    return m_nFrame + 1;  // ProcessFrame may have set the counter back
  }
  if (s == 2) {
    m_pCamera->SetControl(CCameraBase::kBrightness, m_Settings.nBright);
    m_pCamera->SetControl(CCameraBase::kContrast, m_Settings.nContrast);
    m_pCamera->SetControl(CCameraBase::kGain, m_Settings.nGain);
  } else if (s == 5) {
    SetExposureStep(m_nExposure + 1);
  } else if (s >= 11 && s <= 19) {
    return SearchExposure(s);
  } else if (s == 20) {
    m_pCamera->ToRGB(m_Background.data());
    SetExposureStep(m_nExposure);  // one step darker than the frames learned from
    std::this_thread::sleep_for(std::chrono::microseconds(1));
  } else if (s >= 21 && s <= e - 3) {
    m_pCamera->ToRGB(m_Scratch.data());
    MergeBackground();
  } else if (s == e - 1) {
    m_Classifier.ClearStay();
  }
  return s + 1;
}

int CProcessImage::SearchExposure(int s) {
  m_pCamera->ToRGB(m_Scratch.data());
  if (MeanBrightness() <= kTooBright) return s + 1;
  --m_nExposure;
  SetExposureStep(m_nExposure + 1);
  return 6;
}

int CProcessImage::MeanBrightness() const {
  int64_t sum = 0;
  for (uint8_t v : m_Scratch) sum += v;
  return static_cast<int>(sum / 65280);
}

// Lit pixels of the scratch frame raise the background to at least BkUpV in every channel.
void CProcessImage::MergeBackground() {
  const int floor = m_Settings.nBkUpV;
  for (size_t i = 0; i < m_Scratch.size(); i += 3) {
    const uint8_t* f = &m_Scratch[i];
    uint8_t* b = &m_Background[i];
    const bool lit = f[0] + f[1] + f[2] > floor;
    for (int c = 0; c < 3; ++c) {
      int v = std::max<int>(b[c], f[c]);
      if (lit) v = std::max(v, floor);
      b[c] = static_cast<uint8_t>(std::min(v, 255));
    }
  }
}

void CProcessImage::ProcessFrame() {
  const ScanWindow window = GetScanWindow();
  m_Finder.Find(m_Current.data(), m_Background.data(), window, m_Settings);
  CamEntry entry;
  bool relearn = false;
  const int touches =
      m_Classifier.Classify(m_Finder, m_Current.data(), window, m_Settings, &entry, &relearn);
  if (relearn) m_nFrame = 3;
  const CBlinkDecoder::Output out = m_Blink.Feed(touches > 0, m_Settings);
  if (out.spots) {
    m_Queue.Put(entry);
    TraceFrame(entry);
  }
  if (out.marker >= 0) {
    CamEntry marker;
    marker.kind = out.marker;
    m_Queue.Put(marker);
  }
}

// After the entry is queued, so that the work thread is not held up by it: when the frame came
// (CameraBase.h) and its first spot, for following a frame to the pointer it moves.
void CProcessImage::TraceFrame(const CamEntry& entry) {
  if (!m_pCamera || !zlog::IsMaskEnabled("LTWork")) return;
  const FrameTimes t = m_pCamera->CurrentFrameTimes();
  zlog::Trace("LTWork", "frame stamp %lld woke %lld taken %lld spot %.1f %.1f",
              static_cast<long long>(t.stampNs), static_cast<long long>(t.wokeNs),
              static_cast<long long>(t.takenNs), entry.x1, entry.y1);
}

void CProcessImage::SetScanWindow(int xEnd, int xStart, int yStart, int yEnd) {
  // Whatever a caller hands in, the search stays inside the frame.
  m_nXStart = std::clamp(xStart, 0, kCamWidth);
  m_nXEnd = std::clamp(xEnd, 0, kCamWidth);
  m_nYStart = std::clamp(yStart, 0, kCamHeight);
  m_nYEnd = std::clamp(yEnd, 0, kCamHeight);
}

ScanWindow CProcessImage::GetScanWindow() const {
  ScanWindow w;
  w.xStart = m_nXStart;
  w.xEnd = std::max<int>(m_nXEnd, w.xStart);
  w.yStart = m_nYStart;
  w.yEnd = std::max<int>(m_nYEnd, w.yStart);
  return w;
}

bool CProcessImage::GetReport(CamReport* report, std::chrono::milliseconds wait) {
  *report = CamReport{};
  CamEntry entry;
  if (!m_Queue.TakeWithin(&entry, wait)) return false;
  *report = m_Tracks.Report(entry);
  return true;
}
