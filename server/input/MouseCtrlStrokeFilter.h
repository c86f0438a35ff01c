// The last smoothing stage of the system pointer, after whatever the style itself does.
//
// A low-pass whose strength follows the pen's speed. Near rest the pointer moves a small part of
// the way to each sample (an average over several reports that stills the board's jitter); as the
// pen moves away the pointer is drawn behind it on a leash of fixed length, so at speed it trails
// by at most that leash and passes nearly every sample's movement. The output always lies on the
// segment from the previous output to the sample: it lags, but never runs past a corner.
#pragma once

#include "MouseCtrlPoint.h"

class CMouseCtrlStrokeFilter {
 public:
  // The parameters, derived from what a stroke must keep (board of 2 m on 1920 px, 200 reports
  // a second, jitter of 1 px RMS per axis: what stroke-bench plays, 1.37 px RMS at rest):
  //
  // Weight of a sample near rest. A running average of weight w leaves sqrt(w / (2 - w)) of white
  // jitter in the long run, 1/R for w = 2 / (1 + R^2); over a one-second hold on the pixel grid it
  // leaves more. Played over 200 such holds with 1 px of jitter, R = 4 reduced the jitter 3.2x in
  // the median but less than 3x in a quarter of them; R = 6 reduced it at least 3.25x in 19 of 20.
  // Moving strokes do not feel it: beyond a few pixels a report the leash below decides.
  static constexpr double kRestWeight = 2.0 / (1.0 + 6.0 * 6.0);
  // Longest trail behind the pen, in pixels. A trail of L at v pixels a report passes
  // v / (v + L) of the jitter across the stroke and cuts a curve of radius R by about L^2 / 2R.
  // At 1 m/s (4.8 px a report) with 1 px of jitter, on the tightest loops of handwriting (about
  // 16 px radius), the worst of the two together is least for L near 4.
  static constexpr double kMaxLagPx = 4.0;
  // How far past the middle between two pixels the average must go before the pointer takes the
  // next pixel. At rest the average wanders by sqrt(w / (2 - w)) = 1/6 px per axis for 1 px of
  // jitter; a pen held where its average sits on a pixel boundary would otherwise flip the
  // pointer between two pixels and keep half a pixel of the jitter. Two such wanders, 1/3 px.
  static constexpr double kHoldPx = 1.0 / 3.0;

  // A press: the pointer starts where the pen touched.
  void Start(MousePoint at);
  // The next sample of the touch; returns where to draw it.
  MousePoint Feed(MousePoint in);

 private:
  static int Pixel(double at, int shown);

  double m_X = 0;
  double m_Y = 0;
  MousePoint m_Out;  // the pixel last given
};
