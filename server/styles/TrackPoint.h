// One touch in one camera frame, as the touch tracker follows it: a plain record, copied by value.
#pragma once

#include <cstdint>

struct CTrackPoint {
  CTrackPoint() = default;
  // A new touch at a position: touching, first frame of its track.
  CTrackPoint(double px, double py) : x(px), y(py) {}

  double x = 0;
  double y = 0;
  double step = 0;       // distance moved since the matched touch of the previous frame
  double adx = 0;        // absolute x displacement since the previous frame
  double ady = 0;        // absolute y displacement
  double direction = 0;  // of the last movement, radians in [0, 2 pi): 0 toward +y, pi/2 toward -x
  int32_t id = 0;        // track identifier, 0..99 (-1 when none was free)
  int32_t touching = 1;  // 0 in the record that reports the end of its track
  int32_t matched = 0;   // a previous-frame record that a current touch continued
  double prevX = 0;      // position of the matched touch in the previous frame
  double prevY = 0;
  uint8_t isNew = 1;     // first frame of a track: used unsmoothed
  double smoothing = 0.7;
};
