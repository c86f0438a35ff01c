/*
 * Assigns each frame's one or two points to two persistent tracks and reports both. Report scales
 * the points, Associate picks the tracks by distance to their expected positions, and the
 * resulting states become the status values. The tracks carry over between calls, so entries must
 * be passed in the order they were queued.
 */
#include "CamTracks.h"

#include <cmath>

namespace {

// Rounds to the nearest tenth: 12.34 pixels gives 123.
int Tenths(double pixels) { return static_cast<int>(std::lround(pixels * 10)); }

}  // namespace

// The prediction assumes the last step repeats: from 100 to 130, the next position expected is
// 160.
void CCamTracks::Reference(const Track& t, double* x, double* y) {
  *x = t.count == 1 ? t.curX : 2.0 * t.curX - t.prevX;
  *y = t.count == 1 ? t.curY : 2.0 * t.curY - t.prevY;
}

double CCamTracks::Distance(double x, double y, const Point& p) {
  return std::hypot(x - p.x, y - p.y);
}

// Continues an active track, or starts an idle one.
void CCamTracks::Continue(Track& t, const Point& p) {
  // A track just starting has no earlier sample of this touch to keep as the previous one.
  if (t.state == 1) {
    t.prevX = t.curX;
    t.prevY = t.curY;
  }
  t.curX = p.x;
  t.curY = p.y;
  ++t.count;
  t.state = 1;
}

// An idle track stays idle, so no end is reported for a touch that never began.
void CCamTracks::End(Track& t) {
  if (t.state == 1) t.state = 2;
}

void CCamTracks::AssociateOne(const Point& p) {
  Track& t1 = m_Tracks[0];
  Track& t2 = m_Tracks[1];
  double rx, ry;
  if (t1.state == 1 && t2.state == 0) {
    Reference(t1, &rx, &ry);
    // After a single sample no direction is known, so the point is accepted at any distance.
    if (t1.count == 1 || Distance(rx, ry, p) < kNear)
      Continue(t1, p);
    else
      Continue(t2, p);
  } else if (t1.state == 1 && t2.state == 1) {
    const double d1 = Distance(2.0 * t1.curX - t1.prevX, 2.0 * t1.curY - t1.prevY, p);
    const double d2 = Distance(2.0 * t2.curX - t2.prevX, 2.0 * t2.curY - t2.prevY, p);
    // One finger has left: the track nearer its prediction goes on and the other ends. A tie goes
    // to the first.
    if (d2 >= d1) {
      Continue(t1, p);
      End(t2);
    } else {
      Continue(t2, p);
      End(t1);
    }
  } else if (t1.state == 0 && t2.state == 1) {
    Reference(t2, &rx, &ry);
    if (t2.count == 1 || Distance(rx, ry, p) < kNear) {
      Continue(t2, p);
    } else {
      Continue(t1, p);
      End(t2);
    }
  } else if (t1.state == 0 && t2.state == 0) {
    Continue(t1, p);
  }
}

void CCamTracks::AssociateTwo(const Point& p1, const Point& p2) {
  Track& t1 = m_Tracks[0];
  Track& t2 = m_Tracks[1];
  double rx, ry;
  if (t1.state == 0 && t2.state == 0) {
    Continue(t1, p1);
    Continue(t2, p2);
  } else if (t1.state == 0 && t2.state == 1) {
    Reference(t2, &rx, &ry);
    // Only the active track decides; the idle one takes the point left over.
    const bool swap = Distance(rx, ry, p2) >= Distance(rx, ry, p1);
    Continue(t1, swap ? p2 : p1);
    Continue(t2, swap ? p1 : p2);
  } else if (t1.state == 1 && t2.state != 2) {
    Reference(t1, &rx, &ry);
    // The first track picks the nearer point even when both are active; the second gets the other.
    // Equal distances keep the given order.
    const bool swap = Distance(rx, ry, p2) < Distance(rx, ry, p1);
    Continue(t1, swap ? p2 : p1);
    Continue(t2, swap ? p1 : p2);
  }
}

void CCamTracks::Associate(const Point* p1, const Point* p2) {
  if (!p1) {
    End(m_Tracks[0]);
    End(m_Tracks[1]);
  } else if (!p2) {
    AssociateOne(*p1);
  } else {
    AssociateTwo(*p1, *p2);
  }
}

CamReport CCamTracks::Report(const CamEntry& e) {
  CamReport r{};
  int* status[2] = {&r.status1, &r.status2};
  switch (e.kind) {
    case CamEntry::kFrontKey:
      // A key report leaves the tracks alone and its positions at zero.
      r.status1 = r.status2 = kCamStatusFront;
      return r;
    case CamEntry::kBackKey:
      r.status1 = r.status2 = kCamStatusBack;
      return r;
    case CamEntry::kLifted:
      for (int i = 0; i < 2; ++i) {
        if (m_Tracks[i].state == 1) *status[i] = kCamStatusEnded;
        if (m_Tracks[i].state == 1) m_Tracks[i].state = m_Tracks[i].count = 0;
      }
      break;
    default: {
      const Point p1{Tenths(e.x1), Tenths(e.y1)}, p2{Tenths(e.x2), Tenths(e.y2)};
      // A second point counts only together with a first.
      Associate(e.used1 ? &p1 : nullptr, e.used1 && e.used2 ? &p2 : nullptr);
      for (int i = 0; i < 2; ++i) {
        Track& t = m_Tracks[i];
        *status[i] = t.state == 1 ? kCamStatusTouch : t.state == 2 ? kCamStatusEnded : kCamStatusNone;
        // Cleared after its status was taken, so an end is reported once and the slot is idle for
        // the next frame.
        if (t.state == 2) t.state = t.count = 0;
      }
      break;
    }
  }
  r.x1 = m_Tracks[0].curX;
  r.y1 = m_Tracks[0].curY;
  r.x2 = m_Tracks[1].curX;
  r.y2 = m_Tracks[1].curY;
  return r;
}
