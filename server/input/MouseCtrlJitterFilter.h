// Jitter suppression for the filtered pointer variant: the touch samples after the press.
//
// Groups of ten samples decide whether the touch is steady (every coordinate within 19 pixels of
// the group's first sample). A steady touch is thinned to one output per four samples, combining
// the first and the fourth; an unsteady one passes every sample. Every output goes through a
// three-tap smoothing stage of weight 0.5 before it moves the pointer.
#pragma once

#include "MouseCtrlPoint.h"

class CMouseCtrlJitterFilter {
 public:
  // True with a position to move to; false when the sample is held back.
  bool Feed(MousePoint in, MousePoint& out);
  void Reset();

  // (first + second) / 2 + |second - first| / 2 per coordinate, on integers: the larger of the
  // two. Not the pair's middle: on a stroke that falls in one coordinate while it rises in the
  // other, it makes a point that lies on neither sample, off the stroke by up to the pair's
  // travel; the filter uses it only when asked to (SetPairMax).
  static MousePoint Combine(MousePoint first, MousePoint second);
  // The pair's middle, (first + second) / 2 per coordinate, on integers.
  static MousePoint Middle(MousePoint first, MousePoint second);
  // Whether a steady pair is combined by Combine (true) or by Middle (false, the default).
  void SetPairMax(bool on) { m_bPairMax = on; }

 private:
  MousePoint Smooth(MousePoint in, double weight);

  bool m_bPairMax = false;
  int m_nWarmUp = 0;
  int m_nSamples = 0;
  int m_nPhase = 0;
  bool m_bSteady = false;
  MousePoint m_Ref;
  MousePoint m_First;
  MousePoint m_Second;
  MousePoint m_Combined;
  int m_nSmoothStage = 0;
  MousePoint m_SmoothOut;
  MousePoint m_H0;
  MousePoint m_H1;
};
