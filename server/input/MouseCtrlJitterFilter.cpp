/*
 * Steadies a jittering pen by judging it once per group of ten samples. While it moves, each
 * sample goes through a weighted average; while it is steady, four samples yield one point, made
 * from the first and the fourth. Feed returns false when a sample yields no point, and out is then
 * left alone.
 */
#include "MouseCtrlJitterFilter.h"

#include <cstdint>

#include "MouseCtrlMath.h"

namespace {
const int kGroup = 10;
const int kSteadyRadius = 19;
const double kWeight = 0.5;
}  // namespace

// Clears the history but keeps the pair setting, which is configuration.
void CMouseCtrlJitterFilter::Reset() {
  const bool pairMax = m_bPairMax;
  *this = CMouseCtrlJitterFilter();
  m_bPairMax = pairMax;
}

MousePoint CMouseCtrlJitterFilter::Middle(MousePoint first, MousePoint second) {
  MousePoint c;
  c.x = static_cast<int>((static_cast<int64_t>(first.x) + second.x) / 2);
  c.y = static_cast<int>((static_cast<int64_t>(first.y) + second.y) / 2);
  return c;
}

// Half the sum plus half the distance gives the larger value: 10 and 14 give 12 + 2 = 14. Both
// halves round down, so 10 and 13 give 12.
MousePoint CMouseCtrlJitterFilter::Combine(MousePoint first, MousePoint second) {
  // 64-bit sums: the result lies between the two inputs, the intermediate values need not.
  MousePoint c;
  c.x = static_cast<int>((static_cast<int64_t>(first.x) + second.x) / 2 + MouseDist(second.x, first.x) / 2);
  c.y = static_cast<int>((static_cast<int64_t>(first.y) + second.y) / 2 + MouseDist(second.y, first.y) / 2);
  return c;
}

bool CMouseCtrlJitterFilter::Feed(MousePoint in, MousePoint& out) {
  bool emit = false;
  if (m_nWarmUp < 1) {
    ++m_nWarmUp;
    out = in;
    emit = true;
  } else {
    if (m_nSamples == 1) m_Ref = in;
    if (m_nSamples == kGroup) {
      m_nSamples = 0;
      // The reference was taken nine samples earlier, so this measures net travel across the
      // group.
      m_bSteady = MouseDist(in.x, m_Ref.x) <= kSteadyRadius && MouseDist(in.y, m_Ref.y) <= kSteadyRadius;
    }
    if (!m_bSteady) {
      m_nPhase = 0;
      out = Smooth(in, kWeight);
      emit = true;
    } else if (m_nPhase == 0) {
      m_First = in;
      m_nPhase = 1;
    } else if (m_nPhase < 3) {
      ++m_nPhase;
    } else {
      m_Second = in;
      m_Combined = m_bPairMax ? Combine(m_First, m_Second) : Middle(m_First, m_Second);
      out = Smooth(m_Combined, kWeight);
      m_nPhase = 0;
      emit = true;
    }
  }
  ++m_nSamples;
  return emit;
}

MousePoint CMouseCtrlJitterFilter::Smooth(MousePoint in, double w) {
  MousePoint out;
  if (m_nSmoothStage == 0) {
    out = in;
    m_H1 = in;
  } else if (m_nSmoothStage == 1) {
    out.x = MouseTrunc(w * in.x + (1 - w) * m_H1.x);
    out.y = MouseTrunc(w * in.y + (1 - w) * m_H1.y);
    m_H0 = in;
  } else {
    // With w = 0.5 the weights are 0.5, 0.25 and 0.25: input 120 with history 104 and 100 gives
    // 111. The history then takes the output, not the input, so older points fade gradually.
    double k = (1 - w) / 2;
    out.x = MouseTrunc(w * in.x + k * m_H0.x + k * m_H1.x);
    out.y = MouseTrunc(w * in.y + k * m_H0.y + k * m_H1.y);
    m_H1 = m_H0;
    m_H0 = out;
  }
  if (m_nSmoothStage < 2) ++m_nSmoothStage;
  m_SmoothOut = out;
  return out;
}
