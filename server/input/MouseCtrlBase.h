// Pointer injection shared by every board style.
//
// The styles hand over touch events already converted to screen pixels; the variants below add
// what all boards share: a long still press becomes one right click, the path is smoothed, and
// the second pen of two-user boards goes to the whiteboard application instead of the X server.
// Subclasses supply the five primitives (motion, button 1 and button 3 press/release).
//
// Threads: the work thread drives the variants; the main thread may reach the same object (the
// side keys' right click, settings reloads from the control channel). Each public operation of
// this class therefore runs under the object's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "MouseCtrlClock.h"
#include "MouseCtrlJitterFilter.h"
#include "MouseCtrlPoint.h"
#include "MouseCtrlStrokeFilter.h"

// Action numbers the styles pass to the variants.
enum MouseActionCode {
  kMouseRelease = 0,
  kMouseTouch = 1,
  kMouseRightClick = 2,
  kMouseLeftClick = 3,
  kMouseMove = 4,
  kMouseRepress = 5,
};

// Record codes of the second user's pointer (SendDualPoint).
enum DualPointCode { kDualDown = 0, kDualMove = 1, kDualUp = 2, kDualDoubleTap = 3 };

struct MouseSettings {
  int nLimitCount = 0;  // "LIMIT_COUNT": still samples before a right click; 0 disables (plain)
  int nLimitMove = 0;   // "LIMIT_MOVE": radius (exclusive) of a still sample; 0 disables
  float fRC1 = 0;       // "RC1": weight of the new position
  float fRC2 = 0;       // "RC2": weight of the previous position
  // "PAIR_MAX": the jitter filter combines a steady pair into the larger of each coordinate (1)
  // instead of the pair's middle (0, default); the larger one puts points off the stroke.
  bool bPairMax = false;
  // "STROKE_FILTER": the system pointer's strokes go through CMouseCtrlStrokeFilter after the
  // style's own smoothing (1, what LoadSettings assumes when the setting is missing) or are drawn
  // as the style leaves them (0, and the value of settings that were never loaded).
  bool bStrokeFilter = false;
  // "STYLE_SMOOTHING": the styles' own averaging (the jitter-suppressing variant's filter, the
  // smoothed variant's two smoothers and the weights a style sets per report with SetWeights) is
  // used (1) or left out (0, what LoadSettings assumes when the setting is missing). Each trails a
  // fast pen further than a stroke may stray (3 px; the smoothers up to 12 px on a loop of
  // handwriting at 1 m/s): with 0 the stroke filter alone smooths those styles.
  bool bStyleSmoothing = true;
};

class CMouseCtrlBase {
 public:
  explicit CMouseCtrlBase(const std::string& styleName);
  virtual ~CMouseCtrlBase();
  CMouseCtrlBase(const CMouseCtrlBase&) = delete;
  CMouseCtrlBase& operator=(const CMouseCtrlBase&) = delete;

  virtual void LeftDown() = 0;
  virtual void RightDown() = 0;
  virtual void LeftUp() = 0;
  virtual void RightUp() = 0;
  virtual void MoveTo(int x, int y) = 0;

  // Reads style/"Constants": LIMIT_COUNT, LIMIT_MOVE, RC1, RC2 from Config/config.xml (relative
  // to the working directory) or from the given file. All four start at 0; false when the file
  // did not load.
  bool LoadSettings();
  bool LoadSettings(const std::string& configPath);

  // The pen styles derive the smoothing weights from each report; ignored while bStyleSmoothing
  // is off (the weights read from the configuration stay).
  void SetWeights(float rc1, float rc2);
  void SetSettings(const MouseSettings& settings);
  MouseSettings GetSettings() const;

  // Plain, jitter-suppressing, smoothed and second-pen variants (actions: MouseActionCode).
  void MouseAction(int x, int y, int action);
  void MouseActionFiltered(int x, int y, int action);
  void MouseActionSmoothed(int x, int y, int action);
  void MouseActionDual(int x, int y, int action);

  const std::string& StyleName() const { return m_StyleName; }
  // Whether button 1 is held through the first pointer (the diagnostic view shows it).
  bool IsPressed() const;
  // Tests use a manual clock; null restores the system clock. The clock must outlive the object.
  void SetClock(CMouseCtrlClock* clock);

 private:
  int64_t Now();
  // Step 1 of a touch while down: counts still samples; limit clears m_bStill beyond it.
  void CountStill(int x, int y, MousePoint press, int& count, int limit);
  bool IsStill(int x, int y, MousePoint press) const;
  void LongPressRightClick();
  void RightClick();
  MousePoint Weighted(int x, int y, MousePoint last) const;
  void PressAt(int x, int y, bool setLast);
  // A touch sample while down: where the pen is, and where the pointer was moved for it.
  void NotePen(int x, int y) { m_Pen = MousePoint{x, y}; }
  // A touch sample's position after the style's smoothing: through the stroke filter when it is
  // on, then to the pointer.
  void MoveStroke(MousePoint p);
  void MoveDrawn(MousePoint p);
  // Lifts the button, first moving the pointer the rest of the way to where the pen was last,
  // so that a smoothed or thinned stroke keeps its end.
  void ReleaseAt(int x, int y);
  void OtherAction(int x, int y, int action);
  void DualRelease(int x, int y);
  static void SendDual(int code, int x, int y);

  mutable std::mutex m_Mutex;
  CMouseCtrlClock* m_pClock;

  CMouseCtrlJitterFilter m_Filter;
  CMouseCtrlStrokeFilter m_Stroke;
  std::string m_StyleName;
  MousePoint m_Last;
  MousePoint m_Press;
  MousePoint m_Pen;    // the last touch sample of the current touch
  MousePoint m_Drawn;  // where the pointer was last moved while down
  MousePoint m_Pen2;   // the same for the second pen (m_Last2 is where it was drawn)
  int m_nLimitCount = 0;
  int m_nLimitMove = 0;
  float m_fRC1 = 0;
  float m_fRC2 = 0;
  bool m_bPairMax = false;
  bool m_bStrokeFilter = false;
  bool m_bStyleSmoothing = true;
  bool m_bDown = false;
  bool m_bRightDone = false;
  int m_nStillCount = 0;
  MousePoint m_Last2;
  MousePoint m_Press2;
  bool m_bDown2 = false;
  bool m_bLong2 = false;
  int m_nStillCount2 = 0;
  bool m_bStill = false;
  bool m_bPrevStill = false;
  MousePoint m_PrevPress;
  int64_t m_tLastRelease = 0;
  MousePoint m_Release;
};
