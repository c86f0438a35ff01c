// Pen boards of the ET family (styles 1, 19, 20): two pens told apart by the report header,
// two barrel buttons, hardware side keys, and the whiteboard application's two-user modes.
#pragma once

#include <atomic>
#include <string>

#include "ZynBoardWorkBase.h"

class CZynBoardWorkETPD : public CZynBoardWorkBase {
 public:
  explicit CZynBoardWorkETPD(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkETPD() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  const std::string& FrontCode() const { return m_FrontCode; }
  const std::string& BackCode() const { return m_BackCode; }
  double RawX() const { return m_RawX; }
  double RawY() const { return m_RawY; }

  // Index 0..10 of the pen-tray settings to the code sent to the whiteboard application.
  static const char* PenTrayCode(int index);

 protected:
  int GetDataType() override;
  bool ParseData() override;
  bool LoadPenSet() override;
  void OnType0() override;
  void OnType1() override;
  void OnType2() override;
  void OnType3() override;
  void OnType4() override;
  void OnType5() override;
  bool SoftKey(int x, int y, int pen) override;
  void ReleaseAll() override;
  bool IsTouchReport() const override;
  // A barrel button asked the running whiteboard application first ("bard"): the loop waits out
  // its answer window without the lock, then finishes the button under it.
  void LoopStep() override;
  // The answer window after "bard".
  virtual void AwaitAnswer();

 private:
  enum { kKeyNone, kKeyFront, kKeyBack };
  // Front: a left click unless the application claimed the button; back: the back action.
  void FinishKey();
  // Sends "bard" when the whiteboard application runs; else finishes the key at once.
  void AskWhiteboard(int key);
  void PenDown(int pen);
  void FinishOrientRun();

  std::string m_FrontCode;
  std::string m_BackCode;
  bool m_bPen1Down = false;  // button 1 is held in the X server for the first pen
  bool m_bPen2Down = false;  // the second user's pointer is down
  std::atomic<int> m_nKeyPending{kKeyNone};
};
