/*
 * Runs each sample through two truncating integer averages under one mutex, the second fed by the
 * first, and offers one process-wide instance.
 */
#include "MouseCtrlSmoothers.h"

#include "MouseCtrlMath.h"

MousePoint CMouseCtrlSmoothers::Feed(MousePoint in) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_bFirstStarted) {
    m_bFirstStarted = true;
    m_A = in;
    return in;
  }
  m_A.x = MouseTrunc(0.2 * in.x + 0.8 * m_A.x);
  m_A.y = MouseTrunc(0.2 * in.y + 0.8 * m_A.y);
  // Starting B at A keeps the zero B out of the average: samples 100, 200, 100 return 100, 120,
  // 118.
  if (!m_bSecondStarted) {
    m_bSecondStarted = true;
    m_B = m_A;
    return m_B;
  }
  m_B.x = MouseTrunc(0.5 * m_A.x + 0.5 * m_B.x);
  m_B.y = MouseTrunc(0.5 * m_A.y + 0.5 * m_B.y);
  return m_B;
}

void CMouseCtrlSmoothers::Reset() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bFirstStarted = false;
  m_bSecondStarted = false;
  m_A = MousePoint();
  m_B = MousePoint();
}

CMouseCtrlSmoothers& CMouseCtrlSmoothers::Shared() {
  static CMouseCtrlSmoothers shared;
  return shared;
}
