// The infrared touch frame of style 7: one touch per 16-byte report, decoded from the edges of
// the shadow it casts; a start-up conversation that gives the frame two parameters chosen by its
// model code; touch sizes that tell pen, finger and palm apart and that setup tools can measure.
#pragma once

#include <atomic>
#include <string>

#include "IrMeasure.h"
#include "ZynBoardWorkBase.h"

class CZynBoardWorkIR : public CZynBoardWorkBase {
 public:
  // Pauses and the bound of the start-up conversation, in milliseconds.
  struct HandshakeTiming {
    int noticeMs = 1000;  // after the do-not-touch notice starts
    int settleMs = 2000;  // after the frame is set up
    // The conversation gives up after this long: a frame that never answers must not hold the
    // device monitor (and with it every later board) for ever. Unplugging and plugging the frame
    // in again tries anew.
    int limitMs = 8000;
  };

  explicit CZynBoardWorkIR(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkIR() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  void SetHandshakeTiming(const HandshakeTiming& timing) { m_Timing = timing; }
  // The start-up conversation with the frame; false when it failed or gave up. Runs without the
  // report lock (it reads and pauses).
  bool DataHeadCheck();

  double RawX() const { return m_RawX; }
  double RawY() const { return m_RawY; }
  int TouchSize() const { return m_nTouchSize; }
  int PenThreshold() const { return m_nValue1; }
  int EraserThreshold() const { return m_nValue2; }
  int Gesture() const { return m_bGesture; }
  bool ReportingSize() const { return m_bReportSize; }
  const CIrMeasure& Measure() const { return m_Measure; }
  // The 0xB2 debounce counter is one for the whole process; tests start it afresh.
  static void ResetBounceCount() { s_nB2Count = 0; }

 protected:
  bool CheckData() override;
  int GetDataType() override;
  bool ParseData() override;
  int SendStart() override;
  bool LoadConfig() override;
  void OnType0() override;
  void OnType2() override;
  void ReleaseAll() override;
  bool IsTouchReport() const override;
  // A handshake asked for (command 13, or the frame back after a loss) runs here, on the work
  // thread, between reports.
  void LoopStep() override;
  void OnReconnect() override;
  // Bytes 0 and 1 of a report are not examined: there is no header to re-synchronise on.
  bool IsHeaderByte(unsigned char) const override { return false; }

 private:
  void Touch();
  void TouchSteps();
  void FirstTouch();
  void OnBounce();
  void Classify();
  // Writes a command up to three times until one goes out whole.
  bool WriteCommand(const std::vector<unsigned char>& packet, int tries = 3);
  int ReadFrame(unsigned char* buffer);
  void Pause(int ms);
  void Notice();

  std::atomic<int> m_nValue1{0};
  std::atomic<int> m_nValue2{0};
  std::atomic<int> m_bGesture{0};
  bool m_bReportSize = false;
  bool m_bFirstTouch = true;
  bool m_bB2Drop = false;
  CIrMeasure m_Measure;
  int m_nTouchSize = 0;
  bool m_bDown = false;  // button 1 held in the X server
  std::atomic<bool> m_bHandshakeDue{false};
  HandshakeTiming m_Timing;

  static std::atomic<int> s_nB2Count;
};
