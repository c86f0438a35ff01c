// Gives the touches of one camera frame identifiers that persist across frames, so that two
// pointers stay with the same two fingers while they move and cross. Each frame's touches are
// matched to the previous frame's by a maximum-weight assignment (Kuhn-Munkres) whose weight
// favours candidates near where each previous touch was heading; unmatched new touches get fresh
// identifiers, unmatched old ones are reported as ended. Also a light smoothing of continuing
// touches. No threads, no files; one per LT work thread.
#pragma once

#include <vector>

#include "TrackPoint.h"

class CTouchTracker {
 public:
  enum { kCapacity = 100 };
  // Weight of a pair that passes the gate but is too far from the prediction to be a link.
  static constexpr int kNoLink = 1;

  CTouchTracker();
  // As a new tracker: no tracks, identifiers from 0 again. The tables are scratch of each Track
  // call, so a reset costs nothing like a new tracker (some 50 KB).
  void Reset();

  // The current frame's touches (new records) in; on return each carries its identifier and,
  // when it continues a track, its motion. Records of tracks that ended are appended with
  // touching = 0. More than kCapacity touches are outside the tracker's reach: the rest are
  // dropped from the list.
  void Track(std::vector<CTrackPoint>& list);

  static double SmoothedX(const CTrackPoint& p);
  static double SmoothedY(const CTrackPoint& p);

  // Geometry of one step, public for tests.
  // Direction of the movement from b to a: 0 toward +y, pi/2 toward -x, pi toward -y.
  static double Angle(const CTrackPoint& a, const CTrackPoint& b);
  // Whether previous touch p may continue as current touch n.
  static bool Gate(const CTrackPoint& p, const CTrackPoint& n);
  // 10000 / (distance + distance from the position p's last step predicts), truncated.
  static int Weight(const CTrackPoint& p, const CTrackPoint& n);

  const std::vector<CTrackPoint>& Previous() const { return m_Points; }

 private:
  int NewId();
  void FreeId(int id);
  static void Continue(CTrackPoint& n, CTrackPoint& p);
  // Maximum-weight assignment on the n x n corner of m_Weight into m_Match.
  void Assign(int n);
  bool Augment(int u, int n);

  int m_NextId = 0;
  std::vector<CTrackPoint> m_Points;
  int m_Weight[kCapacity][kCapacity];
  bool m_Tight[kCapacity][kCapacity];
  int m_Match[kCapacity];
  bool m_RowVisited[kCapacity];
  bool m_ColVisited[kCapacity];
  int m_IdUsed[kCapacity];
};
