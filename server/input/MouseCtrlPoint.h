// A screen position in X pixels.
#pragma once

struct MousePoint {
  int x = 0;
  int y = 0;
};

inline bool operator==(MousePoint a, MousePoint b) { return a.x == b.x && a.y == b.y; }
