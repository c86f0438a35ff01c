#include "MouseCtrlStrokeFilter.h"

#include <cmath>

#include "MouseCtrlMath.h"

void CMouseCtrlStrokeFilter::Start(MousePoint at) {
  m_X = at.x;
  m_Y = at.y;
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
  return MousePoint{MouseTrunc(std::round(m_X)), MouseTrunc(std::round(m_Y))};
}
