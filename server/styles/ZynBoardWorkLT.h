// The camera board of styles 14 and 15: the camera device's image processing finds up to two
// touch spots and the blink codes of the pen's front and back keys and hands them over as 24-byte
// reports; this style turns them into pointer actions. Three pointer modes as on the two-point
// touch frames: single, dual (two fingers followed across frames by the touch tracker) and split
// (left and right part of the screen), with pointer T the system pointer and pointer S the
// second user's, which the pointer injection forwards to the whiteboard application.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConversionBase.h"
#include "TouchTracker.h"
#include "PenKeyCodes.h"
#include "PointerPair.h"
#include "ZynBoardWorkBase.h"

// The report the camera device's ReadReport fills: six 32-bit integers in host order, positions
// in tenths of a camera pixel.
struct LtReport {
  enum { kLength = 24 };
  enum Status { kNone = 0, kTouching = 1, kEnded = 2, kFront = 8, kBack = 9 };
  int32_t x1 = 0, y1 = 0, status1 = 0;
  int32_t x2 = 0, y2 = 0, status2 = 0;
};

class CZynBoardWorkLT : public CZynBoardWorkBase {
 public:
  // The camera frame the image processing searches during a calibration run, in camera pixels.
  static constexpr int kFrameWidth = 320;
  static constexpr int kFrameHeight = 240;
  // Soft keys 14 and above belong to the second user in split mode.
  static constexpr int kFirstSecondUserKey = 14;
  // A finger held on the board sends a report every frame: this long without one while a
  // pointer is down means the camera stopped, and the pointer must not stay pressed.
  static constexpr int kSilenceReleaseMs = 1000;
  // Pointers T and S: each split-mode report routed on its own by side; camera silence
  // releases them.
  static const PointerPairRow kPairRow;

  explicit CZynBoardWorkLT(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkLT() override;

  bool Init(CDeviceBase* device) override;
  bool Command(int number, int value) override;

  std::string FrontCode() const { return m_PenKeys.Front(); }
  std::string BackCode() const { return m_PenKeys.Back(); }
  int TrackOfT() const { return m_nTrackT; }
  int TrackOfS() const { return m_nTrackS; }
  int SplitPosition() const { return m_nSplit; }

  static LtReport Decode(const unsigned char* buffer);
  static void Encode(const LtReport& report, unsigned char* buffer);

 protected:
  bool CheckData() override { return true; }
  int GetDataType() override { return 10; }
  bool ParseData() override { return true; }
  bool LoadPenSet() override;
  void OnOrientData() override;
  void OnData() override;
  void OnDataAlt1() override;
  void OnDataAlt2() override;
  void OnType0() override;
  void OnType1() override;
  void OnType2() override;
  void OnType3() override;
  void OnType4() override;
  void OnType5() override;
  void ReleaseAll() override;

  void LoopStep() override;
  // While a calibration run finishes, waits for the camera's next result instead of returning
  // without one (see the definition).
  int ReadData(unsigned char* buffer, int length) override;
  bool SendsStartCommand() const override { return false; }
  bool CountsSilence() const override { return false; }
  bool IsHeaderByte(unsigned char) const override { return false; }
  bool IsTouchReport() const override;
  void OnOrientApplied(int mode) override;

 private:
  enum { kKeyNone, kKeyFront, kKeyBack };

  // The report in m_pBuf by mode; true when the loop pauses before the next read.
  bool HandleReport();
  // The soft-key test of the report in m_Report; true when the report ends there. In the
  // two-user modes a touch on a key is taken out of m_Report and the other point goes on.
  bool SoftKeys();
  // The pen (1 or 2) whose latch the soft key at (x, y) uses; 0 when no key lies there.
  int SoftKeyOf(int x, int y, int status);
  // The whiteboard application's answer window after "bard", waited out without the lock.
  void FinishPendingKey();
  void ReleaseOnSilence();
  // How long the next read may wait: no limit while no pointer is pressed.
  int ReadWaitMs();
  // Hands the conversion's scan window (or the whole frame) to the camera device.
  void SendScanWindow();
  void SendWholeFrame();
  void ResetTracks();
  void TouchT(double x, double y);
  void TouchS(double x, double y);
  int SplitOrHalfWidth() const;

  LtReport m_Report;
  std::unique_ptr<CTouchTracker> m_pTracker;
  std::vector<CTrackPoint> m_Current;
  double m_RawSX = 0;
  double m_RawSY = 0;
  CPointerPair m_Pair;
  std::atomic<int> m_nSplit{-1};
  std::atomic<int> m_nTrackT{-1};
  std::atomic<int> m_nTrackS{-1};
  std::atomic<int> m_nKeyPending{kKeyNone};
  // The pens (bit 1 pen 1, bit 2 pen 2) whose keys took a touch in this report (two-user modes).
  int m_nKeyLatches = 0;
  // Missing "Is_Default" means the default actions for this style.
  CPenKeyCodes m_PenKeys{1};
};
