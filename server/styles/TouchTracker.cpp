/*
 * Gives each touch an identifier that lasts from frame to frame. Track compares the stored touches
 * with the new list: Gate rules out long jumps, Weight scores the remaining pairs, and Assign
 * picks the one-to-one pairing with the highest total. Paired touches inherit their identifier
 * through Continue, the others ask for a fresh one, and stored touches without a partner are
 * appended to the caller's list with touching 0. The new touches then become the stored state, so
 * calls must follow in time order.
 */
#include "TouchTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGateMargin = 50;
constexpr double kWeightScale = 10000;
constexpr int kLabelFloor = -100000000;
constexpr int kNoSlack = 100000000;
constexpr double kSmoothing = 0.7;
// A full assignment needs at most n label changes per row; this only bounds a broken table.
constexpr int kMaxPasses = CTouchTracker::kCapacity * CTouchTracker::kCapacity;

double Distance(const CTrackPoint& a, const CTrackPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

CTouchTracker::CTouchTracker() {
  memset(m_Weight, 0, sizeof m_Weight);
  memset(m_Tight, 0, sizeof m_Tight);
  memset(m_RowVisited, 0, sizeof m_RowVisited);
  memset(m_ColVisited, 0, sizeof m_ColVisited);
  memset(m_IdUsed, 0, sizeof m_IdUsed);
  std::fill(std::begin(m_Match), std::end(m_Match), -1);
}

// Stored touches are forgotten without being reported as ended.
void CTouchTracker::Reset() {
  m_NextId = 0;
  m_Points.clear();
  memset(m_IdUsed, 0, sizeof m_IdUsed);
  std::fill(std::begin(m_Match), std::end(m_Match), -1);
}

double CTouchTracker::Angle(const CTrackPoint& a, const CTrackPoint& b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  if (std::fabs(dx) > 0.001) {
    // The angle is counted from the +y direction, within one turn: a move along -x gives pi/2,
    // along +x 3*pi/2.
    double theta = std::atan(dy / dx) - kPi / 2;
    if (dx < 0) theta -= kPi;
    if (theta < 0) theta += 2 * kPi;
    return theta;
  }
  return dy > 0 ? 0 : kPi;
}

bool CTouchTracker::Gate(const CTrackPoint& p, const CTrackPoint& n) {
  return std::fabs(n.x - p.x) <= p.adx + kGateMargin && std::fabs(n.y - p.y) <= p.ady + kGateMargin;
}

int CTouchTracker::Weight(const CTrackPoint& p, const CTrackPoint& n) {
  const double d = Distance(n, p);
  const double delta = std::fabs(Angle(n, p) - p.direction);
  const double v = p.step;
  // Distance of n from where repeating p's last step would have put it; rounding must not make
  // the square negative.
  const double e = std::sqrt(std::fmax(0.0, d * d + v * v - 2 * v * d * std::cos(delta)));
  const double s = d + e;
  // After a step of 10, moving 10 further the same way gives d 10, e 0 and weight 1000; 10
  // straight back gives e 20 and weight 333.
  const double w = s >= 1e-10 ? kWeightScale / s : kWeightScale;
  return std::isfinite(w) ? static_cast<int>(w) : 0;
}

double CTouchTracker::SmoothedX(const CTrackPoint& p) {
  // prevX is the raw previous position, so smoothing does not build up: 110 after 100 gives 107.
  return p.isNew ? p.x : kSmoothing * p.x + (1 - kSmoothing) * p.prevX;
}

double CTouchTracker::SmoothedY(const CTrackPoint& p) {
  return p.isNew ? p.y : kSmoothing * p.y + (1 - kSmoothing) * p.prevY;
}

int CTouchTracker::NewId() {
  for (int k = 0; k < kCapacity; ++k) {
    // The search resumes after the last identifier given, so a freed one is not reused at once
    // while others are free.
    const int id = (m_NextId + k) % kCapacity;
    if (m_IdUsed[id]) continue;
    m_IdUsed[id] = 1;
    m_NextId = (id + 1) % kCapacity;
    return id;
  }
  return -1;  // every identifier is live: beyond the tracker's capacity
}

void CTouchTracker::FreeId(int id) {
  if (id >= 0 && id < kCapacity) m_IdUsed[id] = 0;
}

void CTouchTracker::Continue(CTrackPoint& n, CTrackPoint& p) {
  n.step = Distance(n, p);
  n.adx = std::fabs(n.x - p.x);
  n.ady = std::fabs(n.y - p.y);
  n.direction = Angle(n, p);
  n.isNew = 0;
  n.prevX = p.x;
  n.prevY = p.y;
  n.id = p.id;
  p.matched = 1;
}

void CTouchTracker::Track(std::vector<CTrackPoint>& list) {
  if (list.size() > static_cast<size_t>(kCapacity)) list.resize(kCapacity);
  const int nc = static_cast<int>(list.size());
  const int np = static_cast<int>(m_Points.size());
  if (nc == 0) {
    for (CTrackPoint& p : m_Points) {
      p.touching = 0;
      FreeId(p.id);
      list.push_back(p);
    }
    m_Points.clear();
    return;
  }
  if (np == 0) {
    for (CTrackPoint& n : list) n.id = NewId();
    m_Points = list;
    return;
  }
  zlog::Trace("LTWork", "iCurCount = %d", nc);
  // The assignment reads the n x n corner only, and sets the tight and visited marks itself.
  const int n = std::max(np, nc);
  for (int i = 0; i < n; ++i) std::fill(m_Weight[i], m_Weight[i] + n, kNoLink);
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < nc; ++j)
      if (Gate(m_Points[i], list[j])) m_Weight[i][j] = Weight(m_Points[i], list[j]);
  Assign(n);
  for (int j = 0; j < nc; ++j) {
    const int i = m_Match[j];
    if (i < 0 || i >= np || m_Weight[i][j] == kNoLink)
      list[j].id = NewId();
    else
      Continue(list[j], m_Points[i]);
  }
  std::vector<CTrackPoint> old;
  old.swap(m_Points);
  m_Points = list;
  // Identifiers are freed after new ones were handed out, so a touch that starts now cannot take
  // one that ends in the same list.
  for (CTrackPoint& p : old) {
    if (p.matched || !p.touching) continue;
    p.touching = 0;
    FreeId(p.id);
    list.push_back(p);
  }
}

void CTouchTracker::Assign(int n) {
  int lx[kCapacity];
  int ly[kCapacity];
  // The labels keep lx[i] + ly[j] >= m_Weight[i][j]; a full matching on cells where both sides are
  // equal therefore has the highest total.
  for (int i = 0; i < n; ++i) {
    lx[i] = kLabelFloor;
    for (int j = 0; j < n; ++j) lx[i] = std::max(lx[i], m_Weight[i][j]);
    ly[i] = 0;
  }
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) m_Tight[i][j] = lx[i] + ly[j] == m_Weight[i][j];
    std::fill(m_Match, m_Match + n, -1);
    bool complete = true;
    for (int r = 0; r < n; ++r) {
      std::fill(m_RowVisited, m_RowVisited + n, false);
      std::fill(m_ColVisited, m_ColVisited + n, false);
      if (!Augment(r, n)) {
        m_RowVisited[r] = true;
        complete = false;
        break;
      }
    }
    if (complete) return;
    int delta = kNoSlack;
    for (int i = 0; i < n; ++i) {
      if (!m_RowVisited[i]) continue;
      for (int j = 0; j < n; ++j)
        if (!m_ColVisited[j]) delta = std::min(delta, lx[i] + ly[j] - m_Weight[i][j]);
    }
    if (delta == kNoSlack || delta <= 0) return;  // cannot happen on a square table
    // Rows {8, 6} and {7, 2} both want column 0: delta 2 makes cell (0,1) tight, and the next pass
    // pairs 6 + 7 instead of 8 + 2.
    for (int i = 0; i < n; ++i)
      if (m_RowVisited[i]) lx[i] -= delta;
    for (int j = 0; j < n; ++j)
      if (m_ColVisited[j]) ly[j] += delta;
  }
}

bool CTouchTracker::Augment(int u, int n) {
  for (int v = 0; v < n; ++v) {
    if (m_ColVisited[v] || !m_Tight[u][v]) continue;
    m_ColVisited[v] = true;
    const int old = m_Match[v];
    // The column is claimed before its old row looks elsewhere, and handed back if that row finds
    // nothing. The marks of a failed search tell Assign which labels to move.
    m_Match[v] = u;
    if (old < 0 || Augment(old, n)) return true;
    m_Match[v] = old;
    m_RowVisited[old] = true;
  }
  return false;
}
