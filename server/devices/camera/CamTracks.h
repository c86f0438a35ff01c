// Turns queued results into the 24-byte reports of the camera board, keeping two touch tracks
// from report to report so that each point keeps its slot while two fingers move. Used only by
// the reader of the reports.
#pragma once

#include <cstdint>

#include "CamEntry.h"

// Six 32-bit integers in host order; positions in tenths of a camera pixel.
struct CamReport {
  int32_t x1, y1, status1, x2, y2, status2;
};
static_assert(sizeof(CamReport) == 24, "the camera board's report is 24 bytes");

enum { kCamStatusNone = 0, kCamStatusTouch = 1, kCamStatusEnded = 2, kCamStatusFront = 8,
       kCamStatusBack = 9 };

class CCamTracks {
 public:
  struct Track {
    int prevX = 0, prevY = 0, curX = 0, curY = 0;
    int count = 0;
    int state = 0;  // 0 idle, 1 active, 2 ended
  };

  CamReport Report(const CamEntry& entry);
  const Track& Get(int i) const { return m_Tracks[i]; }
  Track& Edit(int i) { return m_Tracks[i]; }  // tests set up a situation

  // Distance in tenths of a pixel within which a single point continues a lone track.
  static constexpr double kNear = 500;

 private:
  struct Point {
    int x, y;
  };
  void Associate(const Point* p1, const Point* p2);
  void AssociateOne(const Point& p);
  void AssociateTwo(const Point& p1, const Point& p2);
  // Its current position after one sample, else the linear prediction.
  static void Reference(const Track& t, double* x, double* y);
  static double Distance(double x, double y, const Point& p);
  static void Continue(Track& t, const Point& p);
  static void End(Track& t);

  Track m_Tracks[2];
};
