/*
 * Turns touch samples into button and motion calls on the subclass's primitives. In the first-pen
 * variants the first touch presses, later ones check for a long press, note the raw pen position,
 * smooth it and move the pointer, and a release catches up with the pen before lifting the button.
 * The second pen has its own press state and reports through SendDual, but shares the limits, the
 * weights, m_bStill and m_tLastRelease with the first. The public operations hold m_Mutex while
 * they call the primitives; it is not recursive, so neither helpers nor overrides may call a
 * locking method.
 */
#include "MouseCtrlBase.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>

#include "BoardApp.h"
#include "ConfigXML.h"
#include "InstallPaths.h"
#include "Log.h"
#include "MouseCtrlMath.h"
#include "MouseCtrlSmoothers.h"

namespace {

const char kConstants[] = "Constants";
// Still samples after which a touch stops counting as a tap; the long press has its own limit,
// m_nLimitCount.
const int kPlainStillLimit = 15;
const int kDualStillLimit = 20;
const int kClickPauseMicros = 500;
// Inclusive: taps 499 ms apart still pair, taps 500 ms apart do not.
const int64_t kDoubleTapMs = 499;
// Multiplied by LIMIT_MOVE: with 5, the two presses must lie less than 20 pixels apart on each
// axis.
const int kDoubleTapRadiusFactor = 4;

// Weights are written with a decimal point whatever the user's locale; anything that is not a
// finite number counts as missing.
float ParseWeight(const std::string& text) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (text.empty() || !cLocale) return 0;
  double v = strtod_l(text.c_str(), nullptr, cLocale);
  // The bound keeps the conversion to float in range and leaves room for multiplying by a
  // coordinate. Text after the number is ignored, so "0.5x" gives 0.5.
  if (!std::isfinite(v) || std::fabs(v) > 1e30) return 0;
  return static_cast<float>(v);
}

}  // namespace

CMouseCtrlBase::CMouseCtrlBase(const std::string& styleName)
    : m_pClock(&CMouseCtrlClock::System()), m_StyleName(styleName) {}

CMouseCtrlBase::~CMouseCtrlBase() = default;

void CMouseCtrlBase::SetClock(CMouseCtrlClock* clock) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_pClock = clock ? clock : &CMouseCtrlClock::System();
}

int64_t CMouseCtrlBase::Now() { return m_pClock->NowMs(); }

bool CMouseCtrlBase::LoadSettings() { return LoadSettings(paths::ConfigFile()); }

// Gathers everything in a local copy and hands it over in one step, so the file is read without
// holding the lock and a stroke in progress sees either the old settings or the new ones.
bool CMouseCtrlBase::LoadSettings(const std::string& configPath) {
  MouseSettings s;
  CConfigXML config;
  bool loaded = config.Open(configPath.c_str());
  if (loaded) {
    const char* style = m_StyleName.c_str();
    config.GetInt(style, kConstants, "LIMIT_COUNT", s.nLimitCount, 0);
    config.GetInt(style, kConstants, "LIMIT_MOVE", s.nLimitMove, 0);
    std::string text;
    config.GetString(style, kConstants, "RC1", text);
    s.fRC1 = ParseWeight(text);
    config.GetString(style, kConstants, "RC2", text);
    s.fRC2 = ParseWeight(text);
    int pairMax = 0;
    config.GetInt(style, kConstants, "PAIR_MAX", pairMax, 0);
    s.bPairMax = pairMax != 0;
    int strokeFilter = 1, styleSmoothing = 0;
    config.GetInt(style, kConstants, "STROKE_FILTER", strokeFilter, 1);
    config.GetInt(style, kConstants, "STYLE_SMOOTHING", styleSmoothing, 0);
    s.bStrokeFilter = strokeFilter != 0;
    s.bStyleSmoothing = styleSmoothing != 0;
    config.Close();
  } else {
    // No file to read: the pointer follows the pen exactly. Weights of 0 would pin every moving
    // touch to the screen corner.
    s.fRC1 = 1;
    s.bStrokeFilter = true;
    s.bStyleSmoothing = false;
  }
  SetSettings(s);
  return loaded;
}

void CMouseCtrlBase::SetWeights(float rc1, float rc2) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_bStyleSmoothing) return;
  m_fRC1 = rc1;
  m_fRC2 = rc2;
}

void CMouseCtrlBase::SetSettings(const MouseSettings& s) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_nLimitCount = s.nLimitCount;
  m_nLimitMove = s.nLimitMove;
  m_fRC1 = s.fRC1;
  m_fRC2 = s.fRC2;
  // The filter works from its own copy of this flag; m_bPairMax just lets GetSettings report it.
  m_Filter.SetPairMax(s.bPairMax);
  m_bPairMax = s.bPairMax;
  m_bStrokeFilter = s.bStrokeFilter;
  m_bStyleSmoothing = s.bStyleSmoothing;
}

MouseSettings CMouseCtrlBase::GetSettings() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  MouseSettings s;
  s.nLimitCount = m_nLimitCount;
  s.nLimitMove = m_nLimitMove;
  s.fRC1 = m_fRC1;
  s.fRC2 = m_fRC2;
  s.bPairMax = m_bPairMax;
  s.bStrokeFilter = m_bStrokeFilter;
  s.bStyleSmoothing = m_bStyleSmoothing;
  return s;
}

// Tests a square around the press, not around the previous sample, so a slow drift also ends the
// stillness. With a limit of 3, a difference of 2 is still and 3 is not; with 0 no sample is
// still.
bool CMouseCtrlBase::IsStill(int x, int y, MousePoint press) const {
  return MouseDist(x, press.x) < m_nLimitMove && MouseDist(y, press.y) < m_nLimitMove;
}

// A sample outside the square clears m_bStill but leaves the count alone, so still samples add up
// over the touch even when a movement comes between them. m_bStill describes the latest sample:
// returning to the square sets it again unless the count is past the limit.
void CMouseCtrlBase::CountStill(int x, int y, MousePoint press, int& count, int limit) {
  m_bStill = true;
  if (IsStill(x, y, press))
    ++count;
  else
    m_bStill = false;
  if (count > limit) m_bStill = false;
}

// Lifts button 1 first so that button 3 is not pressed while it is held. The pauses add up to at
// least a millisecond, spent with the lock held.
void CMouseCtrlBase::RightClick() {
  LeftUp();
  m_pClock->Pause(kClickPauseMicros);
  RightDown();
  m_pClock->Pause(kClickPauseMicros);
  RightUp();
}

// m_bRightDone stays set until the release, which limits a touch to one right click.
void CMouseCtrlBase::LongPressRightClick() {
  m_bRightDone = true;
  m_nStillCount = 0;
  RightClick();
}

// A running average: with weights of 0.5 each, a pen at 110 after a last point of 100 gives 105.
// The weights should add up to 1, or a resting pen settles elsewhere: with 0.5 and 0.25, a pen at
// 300 settles near 200.
MousePoint CMouseCtrlBase::Weighted(int x, int y, MousePoint last) const {
  MousePoint p;
  p.x = MouseTrunc(static_cast<float>(x) * m_fRC1 + static_cast<float>(last.x) * m_fRC2);
  p.y = MouseTrunc(static_cast<float>(y) * m_fRC1 + static_cast<float>(last.y) * m_fRC2);
  return p;
}

// Moves before pressing, so that the button goes down under the pen and not where the previous
// stroke ended. Setting m_Last keeps the first average from reaching back to that stroke.
void CMouseCtrlBase::PressAt(int x, int y, bool setLast) {
  m_Press = MousePoint{x, y};
  m_Pen = m_Drawn = m_Press;
  m_Stroke.Start(m_Press);
  if (setLast) m_Last = m_Press;
  MoveTo(x, y);
  LeftDown();
  m_bDown = true;
}

void CMouseCtrlBase::MoveStroke(MousePoint p) {
  MoveDrawn(m_bStrokeFilter ? m_Stroke.Feed(p) : p);
}

void CMouseCtrlBase::MoveDrawn(MousePoint p) {
  m_Drawn = p;
  MoveTo(p.x, p.y);
}

// The coordinates passed in are merely recorded; the stroke ends at m_Pen, the last touch sample.
// If the pen was at 200 and smoothing had drawn 194, the pointer goes to 200 before the button is
// lifted.
void CMouseCtrlBase::ReleaseAt(int x, int y) {
  m_nStillCount = 0;
  if (m_bDown) {
    if (!(m_Drawn == m_Pen)) MoveDrawn(m_Pen);
    LeftUp();
    m_bDown = false;
    m_Release = MousePoint{x, y};
    m_tLastRelease = Now();
  }
  m_bDown = false;
  m_bRightDone = false;
}

// Clicks happen wherever the pointer already is; x and y matter for kMouseMove alone.
void CMouseCtrlBase::OtherAction(int x, int y, int action) {
  switch (action) {
    case kMouseRightClick:
      RightClick();
      break;
    case kMouseLeftClick:
      LeftDown();
      LeftUp();
      break;
    case kMouseMove:
      MoveTo(x, y);
      break;
    case kMouseRepress:
      if (m_bDown) {
        LeftUp();
        LeftDown();
      }
      break;
    default:
      break;
  }
}

void CMouseCtrlBase::MouseAction(int x, int y, int action) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (action == kMouseRelease) {
    ReleaseAt(x, y);
    m_bStill = false;
  } else if (action == kMouseTouch && !m_bDown) {
    PressAt(x, y, true);
  } else if (action == kMouseTouch) {
    CountStill(x, y, m_Press, m_nStillCount, kPlainStillLimit);
    // The comparison is strict: with LIMIT_COUNT 10, the eleventh still sample triggers the click.
    if (m_nLimitCount > 0 && m_nLimitCount < m_nStillCount && !m_bRightDone) LongPressRightClick();
    NotePen(x, y);
    m_Last = Weighted(x, y, m_Last);
    MoveStroke(m_Last);
  } else {
    OtherAction(x, y, action);
  }
}

void CMouseCtrlBase::MouseActionFiltered(int x, int y, int action) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (action == kMouseRelease) {
    ReleaseAt(x, y);
    m_bStill = false;
    m_Filter.Reset();
  } else if (action == kMouseTouch && !m_bDown) {
    m_Filter.Reset();
    PressAt(x, y, true);
  } else if (action == kMouseTouch) {
    CountStill(x, y, m_Press, m_nStillCount, kPlainStillLimit);
    if (m_nLimitCount > 0 && m_nLimitCount < m_nStillCount && !m_bRightDone) LongPressRightClick();
    NotePen(x, y);
    MousePoint out{x, y};
    // With style smoothing off the filter is not fed and the raw sample is drawn. With it on, Feed
    // may hold a sample back; NotePen has already stored it, so a release still reaches it.
    if (!m_bStyleSmoothing || m_Filter.Feed(MousePoint{x, y}, out)) {
      m_Last = out;
      MoveStroke(out);
    }
  } else {
    OtherAction(x, y, action);
  }
}

void CMouseCtrlBase::MouseActionSmoothed(int x, int y, int action) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  CMouseCtrlSmoothers& smoothers = CMouseCtrlSmoothers::Shared();
  if (action == kMouseRelease) {
    ReleaseAt(x, y);
    smoothers.Reset();
  } else if (action == kMouseTouch && !m_bDown) {
    PressAt(x, y, false);
  } else if (action == kMouseTouch) {
    if (IsStill(x, y, m_Press)) ++m_nStillCount;
    // Unlike the other variants, this one does not test for a limit above 0, so LIMIT_COUNT 0
    // clicks at the first still sample.
    if (m_nLimitCount < m_nStillCount && !m_bRightDone) LongPressRightClick();
    NotePen(x, y);
    MoveStroke(m_bStyleSmoothing ? smoothers.Feed(MousePoint{x, y}) : MousePoint{x, y});
  } else if (action != kMouseRepress) {
    OtherAction(x, y, action);
  }
}

void CMouseCtrlBase::SendDual(int code, int x, int y) {
  IBoardApp* app = GetBoardApp();
  if (app) app->SendDualPoint(code, x, y);
}

// Sends the catch-up move and the up record before any double tap, so the application sees the
// second tap finished first.
void CMouseCtrlBase::DualRelease(int x, int y) {
  m_bDown2 = false;
  m_bLong2 = false;
  m_nStillCount2 = 0;
  if (!(m_Last2 == m_Pen2)) {
    m_Last2 = m_Pen2;
    SendDual(kDualMove, m_Last2.x, m_Last2.y);
  }
  SendDual(kDualUp, m_Last2.x, m_Last2.y);
  if (m_bStill) {
    int64_t now = Now();
    // Each still tap becomes the reference for the next one, so a third quick tap on the same spot
    // reports another double tap.
    if (m_bPrevStill && now - m_tLastRelease <= kDoubleTapMs) {
      int64_t radius = static_cast<int64_t>(kDoubleTapRadiusFactor) * m_nLimitMove;
      if (MouseDist(m_PrevPress.x, m_Press2.x) < radius && MouseDist(m_PrevPress.y, m_Press2.y) < radius)
        SendDual(kDualDoubleTap, x, y);
    } else {
      zlog::Out("single click\n");
    }
    m_bPrevStill = true;
    m_PrevPress = m_Press2;
    m_tLastRelease = now;
  }
  m_bStill = false;
}

// The second pen skips the stroke filter: its points are weighted and sent directly. As with the
// first pen, a press sends its position before the down record.
void CMouseCtrlBase::MouseActionDual(int x, int y, int action) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  switch (action) {
    case kMouseRelease:
      if (m_bDown2) DualRelease(x, y);
      break;
    case kMouseTouch:
      if (!m_bDown2) {
        m_Press2 = m_Last2 = m_Pen2 = MousePoint{x, y};
        SendDual(kDualMove, x, y);
        SendDual(kDualDown, x, y);
        m_bDown2 = true;
        break;
      }
      CountStill(x, y, m_Press2, m_nStillCount2, kDualStillLimit);
      // The second pen only notes its long press; the whiteboard application decides what it means.
      if (m_nLimitCount > 0 && m_nLimitCount < m_nStillCount2 && !m_bLong2) {
        m_bLong2 = true;
        m_nStillCount2 = 0;
      }
      m_Pen2 = MousePoint{x, y};
      m_Last2 = Weighted(x, y, m_Last2);
      SendDual(kDualMove, m_Last2.x, m_Last2.y);
      break;
    case kMouseLeftClick:
      SendDual(kDualDown, x, y);
      SendDual(kDualUp, x, y);
      break;
    case kMouseMove:
      SendDual(kDualMove, x, y);
      break;
    default:
      break;
  }
}

bool CMouseCtrlBase::IsPressed() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bDown;
}
