#include "MouseCtrlStrokeFilter.h"

#include <cmath>

#include "MouseCtrlMath.h"

void CMouseCtrlStrokeFilter::Start(MousePoint at) {
  m_X = at.x;
  m_Y = at.y;
  m_Out = at;
}

int CMouseCtrlStrokeFilter::Pixel(double at, int shown) {
  if (std::fabs(at - shown) <= 0.5 + kHoldPx) return shown;
  return MouseTrunc(std::round(at));
}

MousePoint CMouseCtrlStrokeFilter::Feed(MousePoint in) {
  const double ex = in.x - m_X, ey = in.y - m_Y;
  const double e = std::hypot(ex, ey);
  if (e > 0) {
    // The trail left behind the sample: a fixed share of the way near rest, the leash beyond.
    const double lag = std::fmin((1.0 - kRestWeight) * e, kMaxLagPx);
    m_X = in.x - ex / e * lag;
    m_Y = in.y - ey / e * lag;
  }
  m_Out = MousePoint{Pixel(m_X, m_Out.x), Pixel(m_Y, m_Out.y)};
  return m_Out;
}
