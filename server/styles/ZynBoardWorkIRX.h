// The two-point infrared frames of styles 10 and 11: 64-byte reports with identifier 5, each of
// the two points with an identifier that dual mode follows; the pen tray's sensors in the same
// reports; soft keys looked up before any pointer moves. No loss detection of its own: a frame
// that goes away is seen by the arrival monitor.
#pragma once

#include <atomic>

#include "ZynBoardWorkTwoPoint.h"

class CZynBoardWorkIRX : public CZynBoardWorkTwoPoint {
 public:
  static const unsigned char kReportId = 5;
  static const unsigned char kStart[kReportLength];
  // Either side of the split position, this many pixels belong to neither user.
  enum { kDeadBand = 9 };
  // Pointers T and S: each split-mode report routed on its own by side.
  static const PointerPairRow kPairRow;

  explicit CZynBoardWorkIRX(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkIRX() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  int KeyPen() const { return m_bKeyPen; }
  // The remembered identifiers of pointers T and S (dual mode).
  int IdT() const { return m_nIdT; }
  int IdS() const { return m_nIdS; }
  // The tool code of a pen-tray event (byte 1 0x0A-0x0D), or nullptr.
  static const char* TrayCode(int status, bool keyPen);

 protected:
  const unsigned char* StartCommand() const override { return kStart; }
  bool CountsSilence() const override { return false; }
  void Route() override;
  void OnData() override;
  void OnDataAlt1() override;
  void OnDataAlt2() override;
  void OnType0() override;
  void OnType1() override;

 private:
  void ReadKeyPen();
  // The soft keys of both points; true when the report is used up by a key.
  bool SoftKeys();
  void TouchTOn(const Point& p) { TouchTAt(p.x, p.y); }
  void TouchSOn(const Point& p) { TouchSAt(p.x, p.y); }

  std::atomic<int> m_bKeyPen{0};
  int m_nIdT = 0;
  int m_nIdS = 0;
};
