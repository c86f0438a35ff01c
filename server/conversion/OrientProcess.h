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
  // outside 1..28 in mode 2. advises: what the tool announced it understands (OrientAdvise.h).
  bool Start(int count, int mode, unsigned advises = 0);
  // Whether Start would accept the run.
  static bool CanStart(int count, int mode);
  // One report of a touch. True exactly once per run: when the last target has been handled
  // (stored, or its save failed). Each completed touch is advised to the tool: "fin" when its
  // target was taken; for a tool that announced it, "off" when the point could not belong to the
  // target (calibration only), which then stays; a tool that did not announce it has every touch
  // taken. A run whose save fails ends without "fin": a tool that announced it hears the failure
  // advise, any other nothing more.
  bool Feed(int x, int y);
  // The pen or finger has left the board: the next report starts a new touch.
  void ResetTouch();

  void SetConfigPath(const std::string& path);
  // The style code of the board: written beside the calibration points (-1: none written).
  void SetStyleCode(int code);

  int TargetCount() const;
  int CurTarget() const;
  int SampleCount() const;
  int SkipCount() const { return m_SkipCount; }
  RealPair Result(int index) const;

 private:
  enum class Step { kNone, kTargetDone, kRunDone, kRejected, kSaveFailed };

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
  unsigned m_Advises = 0;   // what the tool of this run understands
  int m_StyleCode = -1;
  int m_SaveError = 0;      // errno of the last failed store

  std::string m_ConfigPath;
  mutable std::mutex m_Mutex;
};
