/*
 * Predicts the pointer by passing each point through the style's smoothing, then through m_Filter.
 * Both carry state between calls, so one object serves one stroke, fed in order.
 */
#include "StrokeModel.h"

#include "PenReports.h"

using rig::Pixel;
using rig::Smoothing;

Pixel StrokeModel::Next(Pixel in, int b) {
  if (m_nCount == 0) m_Filter.Start(MousePoint{in.x, in.y});
  const Pixel styled = StyleNext(in, b);
  // StyleNext has already counted this point, so 1 means the first.
  if (m_nCount == 1) return styled;  // the press lands where the pen is
  const MousePoint out = m_Filter.Feed(MousePoint{styled.x, styled.y});
  return {out.x, out.y};
}

Pixel StrokeModel::StyleNext(Pixel in, int b) {
  if (m_nCount++ == 0) return m_Last = in;
  switch (m_Kind) {
    case Smoothing::kNone:
      return m_Last = in;
    case Smoothing::kWeighted: {
      const float w = penreport::UiWeight(b), rest = 1.0f - w;
      m_Last = {static_cast<int>(static_cast<float>(in.x) * w + static_cast<float>(m_Last.x) * rest),
                static_cast<int>(static_cast<float>(in.y) * w + static_cast<float>(m_Last.y) * rest)};
      return m_Last;
    }
    case Smoothing::kSmoothed:
      // The second point seeds m_A and the third m_B. After the first point, x values 100, 200,
      // 200 give 100, 120, 128.
      if (m_nCount == 2) return m_A = in;
      m_A = {static_cast<int>(0.2 * in.x + 0.8 * m_A.x), static_cast<int>(0.2 * in.y + 0.8 * m_A.y)};
      if (m_nCount == 3) return m_B = m_A;
      m_B = {static_cast<int>(0.5 * m_A.x + 0.5 * m_B.x), static_cast<int>(0.5 * m_A.y + 0.5 * m_B.y)};
      return m_B;
  }
  return in;
}
