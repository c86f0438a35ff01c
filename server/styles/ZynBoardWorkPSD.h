// The two-pen pen board of style 4: the PS report layout with the header telling the pens apart,
// a contact code (0x62) whose lift the board never reports (a 100 ms time-out on the main thread
// lifts the pen instead), a 16-bit contact size, and the whiteboard application's dual split mode
// in which the second pen drives the application's second pointer.
#pragma once

#include <atomic>
#include <cstdint>

#include "PenContactSize.h"
#include "PointerPair.h"
#include "ZynBoardWorkBase.h"

class CZynBoardWorkPSD : public CZynBoardWorkBase {
 public:
  // Device commands that switch the board into and out of dual split.
  static const unsigned char kDualSplitOn[8];
  static const unsigned char kDualSplitOff[8];
  // Pointers T and S: the pen that reports says whose pointer it drives; T's path is smoothed.
  static const PointerPairRow kPairRow;

  explicit CZynBoardWorkPSD(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkPSD() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  double RawX() const { return m_RawX; }
  double RawY() const { return m_RawY; }
  bool DualSplit() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_bDualSplit;
  }
  const CPenContactSize& ContactSize() const { return m_Size; }

 protected:
  int GetDataType() override;
  bool ParseData() override;
  bool LoadConfig() override;
  bool SoftKey(int x, int y, int pen) override;
  // The lift time-out (main thread, when the 100 ms work timer expires).
  void OnType2() override;
  void ReleaseAll() override;

  // This board's loop: no start command when it begins, and each checked report routed by mode
  // (RouteReport) instead of by type alone.
  void LoopStep() override;
  bool SendsStartCommand() const override { return m_bLooping; }
  bool IsTouchReport() const override;
  void FinishOrientRun();

  // Routing of one checked report: calibration, frame keys, contact size, soft keys, then the
  // single-pointer or the dual split handler. Each handler reads the type from m_nLastType.
  void RouteReport(int type);
  void OnOrientData() override;
  void OnData() override;
  void OnDataAlt2() override;
  void OnContactSize();

 private:
  static bool IsContact(int type) { return type == 0 || type == 1 || type == 8 || type == 9; }
  static bool IsLift(int type) { return type == 2 || type == 3; }
  // The first pen (T) and, in dual split, the second (S) at the report's position.
  void Touch();
  void Release();
  void TouchSecond();
  void ReleaseSecond();
  void RestartLiftTimer();
  void StopLiftTimer();
  // A contact of `type`: a 0x62 one (re)starts the lift time-out, a 0x51 one ends it unless the
  // time-out still has another pen to lift.
  void NoteContact(int type);
  // Dual split: the time-out lifts each pen whose last contact was a 0x62 one.
  void LiftTimedDual();
  // Sleeps (without m_Lock) what a handler asked for before the next read.
  void TakePause();
  void SetDualSplit(bool on);

  std::atomic<int> m_nLastType{10};
  CPenContactSize m_Size;
  // Per pen (in single-pointer mode both pens are the first): its last contact was a 0x62 one,
  // which the board ends with no lift report; the time-out lifts it. In single-pointer mode
  // lift reports are ignored meanwhile.
  bool m_bTimed[2] = {false, false};
  // T: the first pen (both pens outside dual split); S: the second user's pen.
  CPointerPair m_Pair;
  std::atomic<int64_t> m_nLastTimedMs{0};  // Clock() time of the last 0x62 contact
  std::atomic<bool> m_bLooping{false};
  std::atomic<int> m_nPauseMs{0};
};
