// The two-point touch board of style 17: 64-byte reports with identifier 1 and no point
// identifiers (dual mode gives point 1 to pointer T and point 2 to S); the base's loss detection
// in its own loop; touches converted outside the screen move nothing; in split mode each touch
// goes to the user whose side it lies on, and two touches on one side drive it at their middle.
#pragma once

#include "ZynBoardWorkTwoPoint.h"

class CZynBoardWorkDVT : public CZynBoardWorkTwoPoint {
 public:
  static const unsigned char kReportId = 1;
  static const unsigned char kStart[kReportLength];
  // Left of the split position, this many pixels belong to neither user (and as many to the
  // right of it for a single touch).
  enum { kDeadBand = 3 };
  // Init repeats a start command the board did not take whole, this many times at most.
  enum { kStartAttempts = 10 };
  enum { kNone = CPointerPair::kNone, kToT = CPointerPair::kToT, kToS = CPointerPair::kToS };
  // Pointers T and S: split mode remembers which pointer each point drove.
  static const PointerPairRow kPairRow;

  explicit CZynBoardWorkDVT(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkDVT() override;

  bool Init(CDeviceBase* device) override;

  // The pointer each point drove at the last split-mode report (kNone, kToT, kToS).
  int AssignmentOf(int point) const { return m_Pair.AssignmentOf(point); }

 protected:
  const unsigned char* StartCommand() const override { return kStart; }
  void Route() override;
  // `pointer` is kPointerT or kPointerS: the one whose touch is tested.
  bool SoftKey(int x, int y, int pointer) override;
  void ReleaseLatches(int pointer) override;
  void OnData() override;
  void OnDataAlt1() override;
  void OnDataAlt2() override;
  void OnType0() override;
  void OnType1() override;

 private:
  bool OffScreen(int x, int y) const;

  int m_nScreenWidth = 0;
  int m_nScreenHeight = 0;
  // The pointer whose touch set the first and the second pen's latch: only its release clears
  // it, so a key held by one user does not fire again each time the other pointer is released.
  int m_nLatchOwner[2] = {0, 0};
};
