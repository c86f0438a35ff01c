// The pen board of style 13: HID reports of two values that a 45-degree rotation turns into a
// board position, a signal strength that decides which jumps are believed, and a pen with a front
// and a back key.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "PenKeyCodes.h"
#include "ZynBoardWorkBase.h"

class CZynBoardWorkUI : public CZynBoardWorkBase {
 public:
  // The rotation constant as the board's makers use it (not exactly pi / 4).
  static constexpr double kRotation = 0.7853975;

  explicit CZynBoardWorkUI(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkUI() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  double RawX() const { return m_RawX; }
  double RawY() const { return m_RawY; }
  bool SpeedFirst() const { return m_bSpeedFirst; }
  std::string FrontCode() const { return m_PenKeys.Front(); }
  std::string BackCode() const { return m_PenKeys.Back(); }

  // Weight of the new position in the pointer smoothing for a distance value b.
  static float NewPositionWeight(double b);
  // The board position of the values a and b.
  static void Rotate(double a, double b, double& x, double& y);
  // Whether a report is believed: the previous and the new b, the new a, the signal strength.
  static bool Accept(bool speedFirst, double a, double bPrev, double b, int strength);

 protected:
  bool CheckData() override;
  int GetDataType() override;
  bool ParseData() override;
  int ReadData(unsigned char* buffer, int length) override;
  bool LoadPenSet() override;
  void OnType0() override;
  void OnType2() override;
  void OnType4() override;
  void OnType5() override;
  void ReleaseAll() override;
  bool IsTouchReport() const override;
  void FinishOrientRun();
  void LoopStep() override;
  // The board reports only while the pen is near it, and needs no start command: a silent board
  // is read again at once and never declared lost.
  bool SendsStartCommand() const override { return false; }
  bool CountsSilence() const override { return false; }
  // Its reports carry a HID report identifier, not a header byte to re-synchronise on.
  bool IsHeaderByte(unsigned char) const override { return false; }

 private:
  enum { kKeyNone, kKeyFront, kKeyBack };
  // A key acts once per press (the latch); with the whiteboard application running it is asked
  // first ("bard") and the key finishes after its answer window.
  void PressKey(int key);
  // Front: a left click unless the application claimed the key; back: the back action.
  void FinishKey();

  double m_A = 0;
  double m_B = 0;
  double m_BPrev = 0;
  std::atomic<bool> m_bSpeedFirst{false};
  // Missing "Is_Default" means the table's actions for this style.
  CPenKeyCodes m_PenKeys{0};
  bool m_bPenDown = false;
  std::atomic<int> m_nKeyPending{kKeyNone};
};
