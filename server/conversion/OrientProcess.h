// Collects the board positions of a series of touched targets and stores them: mode 1 as the
// calibration record ("coordinate"), mode 2 as the soft-key positions ("HOTKEY").
//
// Start runs on the main thread, Feed and ResetTouch on the work thread; one lock keeps them
// apart. Calls into the application are made outside the lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "ConfigXML.h"
#include "InstallPaths.h"

class COrientProcess {
 public:
  enum {
    kMaxResults = 30,
    kMaxSamples = 200,
    kMinSamples = 3,
    kFallbackSamples = 10,
    kMaxCalibrationPoints = 25,  // the calibration record's size
    kMaxKeyPoints = 28,          // the soft keys
  };

  explicit COrientProcess(const std::string& styleName,
                          const std::string& configPath = paths::ConfigFile());

  // Begins a run of count targets in mode 1 or 2 from target 0. Refused (false, nothing changes)
  // for another mode, or a count that is no calibration grid (4, 9, 12, 20, 25) in mode 1 or
  // outside 1..28 in mode 2.
  bool Start(int count, int mode);
  // Whether Start would accept the run.
  static bool CanStart(int count, int mode);
  // One report of a touch. True exactly once per run: when the last target has been stored.
  // Each completed touch is advised to the tool: "fin" when its target was taken, "off" when the
  // point could not belong to the target (calibration only), which then stays.
  bool Feed(int x, int y);
  // The pen or finger has left the board: the next report starts a new touch.
  void ResetTouch();

  void SetConfigPath(const std::string& path);

  int TargetCount() const;
  int CurTarget() const;
  int SampleCount() const;
  int SkipCount() const { return m_SkipCount; }
  RealPair Result(int index) const;

 private:
  enum class Step { kNone, kTargetDone, kRunDone, kRejected };

  Step FeedLocked(int x, int y);
  void AverageSamples(RealPair& out) const;
  // A calibration touch that cannot belong to the current target is not taken (TargetCheck.h).
  bool TouchFits(const RealPair& point) const;
  // The same target refused before at (about) this point: taken the second time.
  bool Insists(const RealPair& point) const;
  bool StoreResults(int mode);
  int ReadSampleCount() const;

  int m_TargetCount = 0;
  int m_CurTarget = 0;
  RealPair m_Results[kMaxResults];
  int32_t m_Samples[kMaxSamples][2] = {};
  int m_Mode = 0;
  std::string m_StyleName;
  std::string m_KeyName;
  int m_SampleCount = 0;
  int m_SkipCount = 0;
  int m_ReportCount = 0;
  bool m_TargetDone = false;
  RealPair m_Refused;       // the last touch refused, for m_RefusedTarget (-1: none)
  int m_RefusedTarget = -1;

  std::string m_ConfigPath;
  mutable std::mutex m_Mutex;
};
