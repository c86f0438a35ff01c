// Pen boards of the ET family (styles 1, 19, 20): two pens told apart by the report header,
// two barrel buttons, hardware side keys, and the whiteboard application's two-user modes.
#pragma once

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

 private:
  void PenDown(int pen);
  void FinishOrientRun();

  std::string m_FrontCode;
  std::string m_BackCode;
  bool m_bPen1Down = false;  // button 1 is held in the X server for the first pen
  bool m_bPen2Down = false;  // the second user's pointer is down
};
