/*
 * Drives two pointers from the points of a report and tracks which are down and where. A split
 * report enters at RouteSplit, which picks a routing rule; the rule calls the style's handlers,
 * and those come back through TouchT, TouchS, ReleaseT and ReleaseS, which reach the injection and
 * change the down flags. The silence checks rely on those flags and on the time stamped by
 * NoteReport, so it has to be called as reports arrive.
 */
#include "PointerPair.h"

#include <algorithm>

#include "MouseCtrlBase.h"
#include "WorkClock.h"

CPointerPair::CPointerPair(const PointerPairRow& row, CWorkClock& clock, std::atomic<int>& tx,
                           std::atomic<int>& ty)
    : m_Row(row), m_Clock(clock), m_TX(tx), m_TY(ty), m_LastReportMs(clock.NowMs()) {}

// ---- the two pointers ----

void CPointerPair::OutputT(int x, int y, int action) {
  if (!m_pMouse) return;
  if (m_Row.tVariant == PointerPairRow::kSmoothed)
    m_pMouse->MouseActionSmoothed(x, y, action);
  else
    m_pMouse->MouseAction(x, y, action);
}

void CPointerPair::TouchT(int x, int y) {
  m_TX = x;
  m_TY = y;
  OutputT(x, y, kMouseTouch);
  m_bTDown = true;
}

void CPointerPair::TouchS(int x, int y) {
  PlaceS(x, y);
  if (m_pMouse) m_pMouse->MouseActionDual(x, y, kMouseTouch);
  m_bSDown = true;
}

void CPointerPair::PlaceS(int x, int y) {
  m_SX = x;
  m_SY = y;
}

void CPointerPair::ReleaseT() {
  // Uses whatever m_TX and m_TY hold now, which may be a converted point that was never pressed.
  OutputT(m_TX, m_TY, kMouseRelease);
  m_bTDown = false;
}

void CPointerPair::ReleaseS() {
  if (m_pMouse) m_pMouse->MouseActionDual(m_SX, m_SY, kMouseRelease);
  m_bSDown = false;
}

// A handler set in the route must end in ReleaseT or ReleaseS, since only they clear the down
// flags; otherwise the silence release would fire again on the next check.
void CPointerPair::ReleaseAll() {
  const bool handlers = m_Row.releaseAllRunsHandlers;
  if (m_bTDown) handlers ? RouteReleaseT() : ReleaseT();
  if (m_bSDown) handlers ? RouteReleaseS() : ReleaseS();
}

void CPointerPair::EndSecondUser() {
  if (m_bSDown) RouteReleaseS();
  ResetAssignments();
}

// ---- silence ----

void CPointerPair::NoteReport() { m_LastReportMs = m_Clock.NowMs(); }

bool CPointerPair::ReleaseOnSilence() {
  if (m_Row.silenceReleaseMs <= 0 || (!m_bTDown && !m_bSDown)) return false;
  if (m_Clock.NowMs() - m_LastReportMs < m_Row.silenceReleaseMs) return false;
  ReleaseAll();
  return true;
}

int CPointerPair::SilenceLeftMs() const {
  if (m_Row.silenceReleaseMs <= 0 || (!m_bTDown && !m_bSDown)) return -1;
  const int64_t left = m_LastReportMs + m_Row.silenceReleaseMs - m_Clock.NowMs();
  // With a limit of 200 and a report at 1000, 1150 gives 50 and 1250 gives 0 instead of -50, which
  // keeps an overdue release apart from the -1 of nothing to wait for.
  return static_cast<int>(std::clamp<int64_t>(left, 0, m_Row.silenceReleaseMs));
}

// ---- routing through the style's handlers ----

void CPointerPair::RouteT(double x, double y) {
  if (m_Route.touchT) m_Route.touchT(x, y);
}

void CPointerPair::RouteS(double x, double y) {
  if (m_Route.touchS) m_Route.touchS(x, y);
}

void CPointerPair::RouteReleaseT() {
  if (m_Route.releaseT)
    m_Route.releaseT();
  else
    ReleaseT();
}

void CPointerPair::RouteReleaseS() {
  if (m_Route.releaseS)
    m_Route.releaseS();
  else
    ReleaseS();
}

void CPointerPair::RouteSplit(const PairPoint points[2], int split) {
  switch (m_Row.split) {
    case PointerPairRow::kSplitBySide:
      RouteBySide(points, split);
      break;
    case PointerPairRow::kSplitByAssignment:
      RouteByAssignment(points, split);
      break;
    case PointerPairRow::kSplitNone:
      break;
  }
}

// ---- split by side, each report on its own ----

void CPointerPair::RouteBySide(const PairPoint p[2], int split) {
  const int x1 = p[0].screenX, x2 = p[1].screenX;
  const int band = m_Row.deadBand;
  if (p[0].touching && p[1].touching) {
    // With split 500: 500 and 501 keep the order, 501 and 499 swap, 501 and 500 is the on-line
    // case that the row decides.
    const bool keepOrder = x1 <= split && x2 > split;
    const bool swap = x1 > split && x2 < split;
    const bool onLine = x1 > split && x2 == split;
    if (keepOrder || (onLine && m_Row.secondOnLineKeepsOrder)) {
      RouteT(p[0]);
      RouteS(p[1]);
    } else if (swap || onLine) {
      RouteT(p[1]);
      RouteS(p[0]);
    } else if (x1 <= split) {
      // Both on the left, or both on the right: that side's pointer lets go.
      RouteReleaseT();
    } else {
      RouteReleaseS();
    }
    return;
  }
  if (p[0].touching) {
    // With split 500 and band 20, 479 goes to T and 521 to S; 480 to 520 routes nothing, so a
    // pointer already down stays where it is.
    if (x1 < split - band) {
      RouteT(p[0]);
      if (p[1].lifted) RouteReleaseS();
    } else if (x1 > split + band) {
      if (p[1].lifted) RouteReleaseT();
      RouteS(p[0]);
    }
    return;
  }
  // Point 1 does not touch: point 2 (or, not touching either, the board origin) picks the side.
  const bool left = m_Row.bandForSecondAlone ? x2 < split - band : x2 <= split;
  const bool right = m_Row.bandForSecondAlone ? x2 > split + band : x2 > split;
  // If both points report a lift, either branch releases both pointers.
  if (left) {
    if (p[1].touching) {
      RouteT(p[1]);
    } else if (p[1].lifted) {
      RouteReleaseT();
    }
    if (p[0].lifted) RouteReleaseS();
  } else if (right) {
    if (p[0].lifted) RouteReleaseT();
    if (p[1].touching) {
      RouteS(p[1]);
    } else if (p[1].lifted) {
      RouteReleaseS();
    }
  }
}

// ---- split by assignment ----

void CPointerPair::RouteByAssignment(const PairPoint p[2], int split) {
  if (p[0].touching && p[1].touching) {
    BothByAssignment(p, split);
  } else if (p[0].touching && p[1].lifted) {
    OneByAssignment(p, 0, split);
  } else if (p[0].lifted && p[1].touching) {
    OneByAssignment(p, 1, split);
  } else {
    // Reached also when one point touches and the other is neither touching nor lifted: both
    // strokes end.
    RouteReleaseT();
    RouteReleaseS();
    ResetAssignments();
  }
}

void CPointerPair::BothByAssignment(const PairPoint p[2], int split) {
  const int s1 = p[0].screenX, s2 = p[1].screenX;
  // Two touches have no band right of the split: with split 500 and band 20, 480 to 500 is neutral
  // and 501 already counts as right.
  const int left = split - m_Row.deadBand;
  int& a = m_Assign[0];
  int& b = m_Assign[1];
  const double midX = (p[0].x + p[1].x) * 0.5, midY = (p[0].y + p[1].y) * 0.5;
  if (s1 > split && s2 > split) {
    if (a == kToT || b == kToT) RouteReleaseT();
    RouteS(midX, midY);
    a = b = kToS;
  } else if (s1 < left && s2 < left) {
    if (a == kToS || b == kToS) RouteReleaseS();
    RouteT(midX, midY);
    a = b = kToT;
  } else if (s1 < left && s2 > split) {
    // Old strokes end before either new press, so points that trade sides do not continue each
    // other's line.
    if (a == kToS) RouteReleaseS();
    if (b == kToT) RouteReleaseT();
    RouteT(p[0]);
    RouteS(p[1]);
    a = kToT;
    b = kToS;
  } else if (s1 > split && s2 < left) {
    if (a == kToT) RouteReleaseT();
    if (b == kToS) RouteReleaseS();
    RouteS(p[0]);
    RouteT(p[1]);
    a = kToS;
    b = kToT;
  }
  // Otherwise a touch lies in the dead band: nothing moves, the assignments stay.
}

void CPointerPair::OneByAssignment(const PairPoint p[2], int point, int split) {
  const int s = p[point].screenX;
  int& mine = m_Assign[point];
  int& other = m_Assign[1 - point];
  if (s < split - m_Row.deadBand) {
    RouteReleaseS();
    // After two left touches drove T at their middle, the one that remains starts a new stroke
    // here, so no line runs from the middle to it.
    if (other == kToT) RouteReleaseT();
    RouteT(p[point]);
    mine = kToT;
    other = kNone;
  } else if (s > split + m_Row.deadBand) {
    RouteReleaseT();
    if (other == kToS) RouteReleaseS();
    RouteS(p[point]);
    mine = kToS;
    other = kNone;
  }
}
