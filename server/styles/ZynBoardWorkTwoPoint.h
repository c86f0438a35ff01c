// What the two-point touch frames (IRX, styles 10 and 11; DVT, style 17) have in common: 64-byte
// HID reports with two points (status, identifier, position, contact size), read and written
// whole; three pointer modes (single, dual, split) with pointer T, the system pointer, and
// pointer S, the second user's pointer that travels to the whiteboard application over the
// second-user connection; the contact-size classification of the first three reports of a touch;
// the calibration handler. The styles add their report identifier, start command, mode handlers
// and soft-key rules.
//
// Threads: reports are handled on the work thread under m_Lock; commands come from the main
// thread and take the same lock for the modes, the split position and the assignments. The
// second-user connection is opened and closed outside the lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "PointerPair.h"
#include "ZynBoardWorkBase.h"

class CZynBoardWorkTwoPoint : public CZynBoardWorkBase {
 public:
  enum { kReportLength = 64 };
  enum { kLifted = 0, kTouching = 7 };
  // Soft keys from this index on belong to the second user in split mode.
  enum { kFirstSecondUserKey = 14 };

  struct Point {
    int status = 0;
    int id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };

  // Both points of a report (bytes 1-10 and 11-20, little-endian); `report` holds 64 bytes.
  static void Decode(const unsigned char* report, Point out[2]);
  // The contact-size value of a report: (w1 + h1, plus w2 + h2 when point 2 touches) / 2 / 10.
  static int PressValue(const Point points[2]);

  ~CZynBoardWorkTwoPoint() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  // For tests and traces.
  double RawX() const { return m_RawX; }
  double RawY() const { return m_RawY; }
  int ScreenX() const { return m_ScreenX; }
  int ScreenY() const { return m_ScreenY; }
  int SplitPosition();
  bool ReportingSize() const { return m_bReportSize; }

 protected:
  CZynBoardWorkTwoPoint(WorkEnvironment env, const char* styleName, unsigned char reportId,
                        int classifyScale, const PointerPairRow& pairRow);

  bool CheckData() override;
  int GetDataType() override { return 10; }
  bool ParseData() override;
  int ReadData(unsigned char* buffer, int length) override;
  int WriteData(const unsigned char* buffer, int length) override;
  int SendStart() override;
  bool LoadConfig() override;
  void OnOrientData() override;
  // Release T and release S.
  void OnType2() override;
  void OnType3() override;
  void ReleaseAll() override;
  bool IsTouchReport() const override;
  // Read, check, parse, then Route; a style whose frame may go quiet between touches counts
  // silence (CountsSilence) towards losing it.
  void LoopStep() override;

  // A full report read, checked and parsed, under m_Lock: the style's routing by mode.
  virtual void Route() = 0;
  // The frame's start command, 64 bytes.
  virtual const unsigned char* StartCommand() const = 0;

  // Pointer T touches at its screen point (already converted): at once, or with `measure`
  // from the third report of a touch on, after the contact-size classification.
  void PressT(bool measure);
  // Pointer S touches at S's last screen point (already converted).
  void PressS();
  // T's or S's raw point, then the style's touch handler (OnType0, OnType1).
  void TouchTAt(double x, double y);
  void TouchSAt(double x, double y);
  // S's raw point to S's screen point.
  void ConvertS();
  // Split mode: the two points of the report to T and S by their side of the split position,
  // the way the style's pointer row says.
  void RouteSplit();
  // Whether the size is wanted for this touch: the report switch or the gesture switch.
  bool Measuring() const { return m_bReportSize || m_nGesture != 0; }
  enum { kPointerT = 1, kPointerS = 2 };
  // A pointer was released: the soft-key latch it set may fire again. By default release T
  // clears the first pen's latch and release S the second's.
  virtual void ReleaseLatches(int pointer);
  // The split position in use: the one the whiteboard application set, else half the width
  // known to the conversion.
  int SplitX() const;

  // The decoded report.
  Point m_Pt[2];
  // Pointer S's raw point.
  double m_RawSX = 0;
  double m_RawSY = 0;
  // Pointers T and S.
  CPointerPair m_Pair;
  // Split position from "WorkRect" (command 11); -1: not set.
  int m_nSplit = -1;
  std::atomic<int> m_nValue1{0};   // VALUE1_T, pen threshold
  std::atomic<int> m_nValue2{0};   // VALUE2_T, eraser threshold
  std::atomic<int> m_nGesture{0};  // GESTURE_T
  std::atomic<bool> m_bReportSize{false};

 private:
  void Classify();
  void SetModes(int dual, int split);

  const unsigned char m_nReportId;
  const int m_nClassifyScale;  // the threshold compares this multiple of the press value
  // Touch reports of T since its release, while measuring; the first two screen points.
  int m_nTouchCount = 0;
  int m_FirstX = 0, m_FirstY = 0, m_SecondX = 0, m_SecondY = 0;
};
