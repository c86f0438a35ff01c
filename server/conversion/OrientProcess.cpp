#include "OrientProcess.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "BoardApp.h"
#include "ConversionBase.h"
#include "Log.h"
#include "OrientAdvise.h"
#include "RawRange.h"
#include "StyleTable.h"
#include "TargetCheck.h"

COrientProcess::COrientProcess(const std::string& styleName, const std::string& configPath)
    : m_StyleName(styleName),
      m_KeyName("coordinate"),
      m_SkipCount(styles::SectionTraits(styleName).calibrationSkip),
      m_ConfigPath(configPath) {}

void COrientProcess::SetConfigPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_ConfigPath = path;
}

bool COrientProcess::CanStart(int count, int mode) {
  return (mode == 1 && rawrange::IsGridCount(count)) ||
         (mode == 2 && count >= 1 && count <= kMaxKeyPoints);
}

void COrientProcess::SetStyleCode(int code) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_StyleCode = code;
}

bool COrientProcess::Start(int count, int mode, unsigned advises) {
  if (!CanStart(count, mode)) {
    zlog::Error("calibration of %d points in mode %d refused", count, mode);
    return false;
  }
  // Read before taking the lock that the work thread's Feed needs: a slow load must not hold
  // up the reports.
  int samples = ReadSampleCount();
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (RealPair& r : m_Results) r = RealPair();
  std::memset(m_Samples, 0, sizeof m_Samples);
  m_TargetDone = false;
  m_ReportCount = 0;
  m_CurTarget = 0;
  m_RefusedTarget = -1;
  m_Advises = advises;
  m_SampleCount = samples;
  m_TargetCount = count;
  m_Mode = mode;
  return true;
}

int COrientProcess::ReadSampleCount() const {
  int samples = 0;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    path = m_ConfigPath;
  }
  CConfigXML config;
  if (config.Open(path.c_str())) {
    config.GetInt(m_StyleName.c_str(), "Constants", "ORIENT_RECV_DATA_SIZE", samples, 0);
    config.Close();
  }
  if (samples < kMinSamples || samples > kMaxSamples) {
    zlog::Message("ORIENT_RECV_DATA_SIZE %d is outside %d..%d; averaging %d reports", samples,
                  static_cast<int>(kMinSamples), static_cast<int>(kMaxSamples),
                  static_cast<int>(kFallbackSamples));
    samples = kFallbackSamples;
  }
  return samples;
}

bool COrientProcess::Feed(int x, int y) {
  Step step;
  int mode;
  unsigned advises;
  int error;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    step = FeedLocked(x, y);
    mode = m_Mode;
    advises = m_Advises;
    error = m_SaveError;
  }
  if (step == Step::kNone) return false;
  IBoardApp* app = GetBoardApp();
  if (step == Step::kRejected) {
    if (app) app->NotifyClient(kRejectedAdvise);
    return false;
  }
  if (step == Step::kSaveFailed) {
    // Not done: the tool must not show the run as stored, nor measure the old calibration.
    if (advises & kAdvisesSaveFailed) {
      if (app) app->NotifyClient(SaveFailedAdvise(error));
    } else {
      zlog::Message("%s: the tool does not understand the failure advise; it is told nothing",
                    m_StyleName.c_str());
    }
    if (mode == 1 && app) app->ReloadCalibration();  // the unchanged record
    return true;
  }
  if (app) app->NotifyClient(kTakenAdvise);
  if (step == Step::kTargetDone) return false;
  if (mode == 1 && app) app->ReloadCalibration();
  return true;
}

COrientProcess::Step COrientProcess::FeedLocked(int x, int y) {
  if (m_ReportCount < m_SkipCount + m_SampleCount && m_CurTarget < m_TargetCount) {
    if (m_ReportCount >= m_SkipCount) {
      int32_t* sample = m_Samples[m_ReportCount - m_SkipCount];
      sample[0] = x;
      sample[1] = y;
    }
    ++m_ReportCount;
    return Step::kNone;
  }
  // The rest of a touch that already gave its target, or a run that is over.
  if (m_TargetDone || m_CurTarget >= m_TargetCount) return Step::kNone;
  RealPair average;
  AverageSamples(average);
  // The check answers "off", which only a tool that announced it understands.
  if (m_Mode == 1 && (m_Advises & kAdvisesRejected) && !TouchFits(average)) {
    // The target stays; the rest of this touch is ignored, the next touch tries again. A user who
    // touches the same place a second time means it: the rule must never lock a board out.
    if (!Insists(average)) {
      m_Refused = average;
      m_RefusedTarget = m_CurTarget;
      m_TargetDone = true;
      return Step::kRejected;
    }
    zlog::Message("%s: target %d touched at the same place again; taken", m_StyleName.c_str(), m_CurTarget);
  }
  m_RefusedTarget = -1;
  m_Results[m_CurTarget] = average;
  ++m_CurTarget;
  if (m_CurTarget == m_TargetCount) return StoreResults(m_Mode) ? Step::kRunDone : Step::kSaveFailed;
  m_TargetDone = true;
  return Step::kTargetDone;
}

bool COrientProcess::TouchFits(const RealPair& point) const {
  int cols = 0, rows = 0;
  rawrange::GridOf(m_TargetCount, cols, rows);
  if (targetcheck::Plausible(cols, rows, m_Results, m_CurTarget, point)) return true;
  zlog::Message("%s: touch (%g, %g) cannot belong to target %d; not taken", m_StyleName.c_str(), point.x,
                point.y, m_CurTarget);
  return false;
}

bool COrientProcess::Insists(const RealPair& point) const {
  if (m_RefusedTarget != m_CurTarget) return false;
  int cols = 0, rows = 0;
  rawrange::GridOf(m_TargetCount, cols, rows);
  const double near = targetcheck::SamePlace(rows, m_Results, m_CurTarget);
  return std::hypot(point.x - m_Refused.x, point.y - m_Refused.y) <= near;
}

void COrientProcess::ResetTouch() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_ReportCount = 0;
  m_TargetDone = false;
}

void COrientProcess::AverageSamples(RealPair& out) const {
  double average[2];
  for (int axis = 0; axis < 2; ++axis) {
    int64_t sum = 0;
    int32_t largest = m_Samples[0][axis];
    int32_t smallest = largest;
    for (int i = 0; i < m_SampleCount; ++i) {
      int32_t v = m_Samples[i][axis];
      sum += v;
      if (v > largest) largest = v;
      if (v < smallest) smallest = v;
    }
    // The highest and the lowest report are the likeliest strays.
    average[axis] = static_cast<double>(sum - largest - smallest) / (m_SampleCount - 2);
  }
  out.x = average[0];
  out.y = average[1];
  zlog::Trace("Orient", "(%g, %g )", out.x, out.y);
}

bool COrientProcess::StoreResults(int mode) {
  // A run is stored whole or not at all: all attributes live on one key element, and the file
  // is replaced atomically by Save.
  CConfigXML config;
  if (!config.Open(m_ConfigPath.c_str())) {
    m_SaveError = ENOENT;
    zlog::Error("%s: calibration points not stored, the configuration file cannot be loaded",
                m_StyleName.c_str());
    return false;
  }
  const char* section = m_StyleName.c_str();
  const char* key = mode == 1 ? m_KeyName.c_str() : "HOTKEY";
  if (!config.FindKey(section, key)) {
    m_SaveError = ENOENT;
    zlog::Error("%s: calibration points not stored, key element \"%s\" missing", section, key);
    return false;
  }
  if (mode == 1) {
    config.SetInt(section, key, "dotNum", m_TargetCount);
    // When it was made, for the diagnostic status (seconds since the epoch).
    config.SetString(section, key, "saved", std::to_string(static_cast<long long>(time(nullptr))).c_str());
    config.SetRealPairs(section, key, "dot", m_TargetCount, m_Results);
    // Which board made the record: another style's board does not use it.
    if (m_StyleCode >= 0) config.SetInt(section, key, CConversionBase::kStyleAttribute, m_StyleCode);
  } else {
    config.SetRealPairs(section, key, "key", m_TargetCount, m_Results);
  }
  bool saved = config.Save();
  m_SaveError = saved ? 0 : config.SaveError();
  config.Close();
  if (mode == 1 && saved) {
    for (int i = 0; i < m_TargetCount; ++i)
      zlog::Trace("Orient", "(%f, %f)", m_Results[i].x, m_Results[i].y);
  }
  return saved;
}

int COrientProcess::TargetCount() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_TargetCount;
}

int COrientProcess::CurTarget() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_CurTarget;
}

int COrientProcess::SampleCount() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_SampleCount;
}

RealPair COrientProcess::Result(int index) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return (index >= 0 && index < kMaxResults) ? m_Results[index] : RealPair();
}
