// One result of the image processing: the touch spots of a frame, or a marker.
#pragma once

struct CamEntry {
  enum Kind { kSpots, kFrontKey, kBackKey, kLifted };
  int kind = kSpots;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // camera pixels
  bool used1 = false, used2 = false;
};

// The part of the frame searched for spots: x in [xStart, xEnd), y in [yStart, yEnd).
struct ScanWindow {
  int xStart = 0, xEnd = 320, yStart = 0, yEnd = 240;
};

// A spot's rectangle, edges inclusive.
struct CamSpot {
  int xMax, xMin, yMin, yMax;
};

// The processed frame size: 320 x 240 RGB.
constexpr int kCamWidth = 320;
constexpr int kCamHeight = 240;
constexpr int kCamImageBytes = kCamWidth * kCamHeight * 3;
