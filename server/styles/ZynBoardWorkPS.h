// The single-pointer pen board of style 2: contact and lift reports with twelve-bit positions
// (Y before X), a contact-size report that tells pen, finger and eraser apart, and frame keys.
#pragma once

#include "PenContactSize.h"
#include "ZynBoardWorkBase.h"

class CZynBoardWorkPS : public CZynBoardWorkBase {
 public:
  explicit CZynBoardWorkPS(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkPS() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  double RawX() const { return m_RawX; }
  double RawY() const { return m_RawY; }
  const CPenContactSize& ContactSize() const { return m_Size; }

 protected:
  int GetDataType() override;
  bool ParseData() override;
  bool LoadConfig() override;
  void OnType0() override;
  void OnType2() override;
  void OnType6() override;
  void ReleaseAll() override;
  bool IsTouchReport() const override;
  void FinishOrientRun();

 private:
  CPenContactSize m_Size;
  bool m_bPenDown = false;  // button 1 is held in the X server
};
