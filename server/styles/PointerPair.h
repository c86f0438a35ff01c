// Pointers T and S of the boards with two users: T is the system pointer, S the second user's,
// which the pointer injection's second-pen variant forwards to the whiteboard application.
// One object per work thread knows which of them is down and where each was last; it presses,
// moves and releases them through the pointer injection, routes the two points of a report to
// them by their side of the split position, releases both at the end of the loop, when the
// second user leaves and when the board goes quiet.
//
// What differs between the board families is a row of data (PointerPairRow), not a subclass.
// The style stays in charge of what comes before a pointer moves (conversion, soft keys, the
// screen bounds): split routing reaches the style's touch and release handlers through a
// PairRoute, which then call TouchT, TouchS, ReleaseT and ReleaseS here.
//
// Threads: every call runs under the work thread's report lock (the read loop and the main
// thread's commands and timers both take it).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class CMouseCtrlBase;
class CWorkClock;

struct PointerPairRow {
  // The pointer injection's variant that drives T (S always goes through the second-pen one).
  enum Variant { kPlain, kSmoothed };
  // How split mode gives the two points of a report to T and S:
  // - kSplitNone: the style routes by its own rule (the pen that reports says whose it is);
  // - kSplitBySide: each report on its own, by the side each point lies on;
  // - kSplitByAssignment: the pointer each point drove is remembered; a point that changes
  //   sides ends that stroke first, and two points on one side drive it at their middle.
  enum SplitKind { kSplitNone, kSplitBySide, kSplitByAssignment };

  Variant tVariant = kPlain;
  SplitKind split = kSplitNone;
  // Pixels either side of the split position where a single touch belongs to neither user
  // (kSplitByAssignment: also left of it for two touches).
  int deadBand = 0;
  // kSplitBySide: a touch of point 2 alone keeps out of the dead band as well (else it goes by
  // its side, the split line counting left).
  bool bandForSecondAlone = false;
  // kSplitBySide, both touching, point 1 right of the split and point 2 exactly on it: T stays
  // on point 1 and S on point 2 (else the point on the line counts left and T takes it).
  bool secondOnLineKeepsOrder = false;
  // Release-all goes through the style's release handlers (which also free the soft-key latch
  // and the calibration's touch), not only through the pointer injection.
  bool releaseAllRunsHandlers = false;
  // A pointer held with no report for this long is released; 0: the read loop's loss rule does
  // it instead.
  int silenceReleaseMs = 0;
};

// One point of a report as split routing sees it.
struct PairPoint {
  bool touching = false;
  // The point reports a lift; a status the board does not define is neither lifted nor touching.
  bool lifted = false;
  double x = 0;  // raw point
  double y = 0;
  int screenX = 0;  // its screen x, for the side of the split
};

// The style's handlers that split routing calls: touch T or S at a raw point, release T or S.
struct PairRoute {
  std::function<void(double x, double y)> touchT;
  std::function<void(double x, double y)> touchS;
  std::function<void()> releaseT;
  std::function<void()> releaseS;
};

class CPointerPair {
 public:
  // What a point drove at the last report (kSplitByAssignment).
  enum { kNone = 0, kToT = 1, kToS = 2 };

  // T's last screen point is the work thread's own (`tx`, `ty`), which other handlers read and
  // the conversion writes; S's lives here.
  CPointerPair(const PointerPairRow& row, CWorkClock& clock, std::atomic<int>& tx,
               std::atomic<int>& ty);

  // The pointer injection (the work thread makes it in Init); null: pointer calls do nothing.
  void SetOutput(CMouseCtrlBase* mouse) { m_pMouse = mouse; }
  void SetRoute(PairRoute route) { m_Route = std::move(route); }
  const PointerPairRow& Row() const { return m_Row; }

  // Press T at a screen point, or move it there while it is down.
  void TouchT(int x, int y);
  void TouchS(int x, int y);
  // S's last screen point, without a pointer action (a converted point that was not pressed).
  void PlaceS(int x, int y);
  // Release at the last point. The pointer injection ignores a release of a pointer that is up.
  void ReleaseT();
  void ReleaseS();
  // Releases each pointer that is down (through the style's handlers when the row says so).
  void ReleaseAll();
  // The second user is gone: S must not stay down, and split assignments start again.
  void EndSecondUser();

  bool TDown() const { return m_bTDown; }
  bool SDown() const { return m_bSDown; }
  int SX() const { return m_SX; }
  int SY() const { return m_SY; }

  // A report arrived; with a silence limit in the row, a pointer held past it without one is
  // released (true when that happened).
  void NoteReport();
  bool ReleaseOnSilence();
  // How long until ReleaseOnSilence releases (0: due now); -1 when it would not (no pointer
  // down, or no silence limit in the row): a reader may wait that long for the next report.
  int SilenceLeftMs() const;

  // Split mode: the two points of a report to T and S, split position `split` in screen x.
  void RouteSplit(const PairPoint points[2], int split);
  int AssignmentOf(int point) const { return m_Assign[point & 1]; }
  void ResetAssignments() { m_Assign[0] = m_Assign[1] = kNone; }

 private:
  void RouteBySide(const PairPoint p[2], int split);
  void RouteByAssignment(const PairPoint p[2], int split);
  void BothByAssignment(const PairPoint p[2], int split);
  void OneByAssignment(const PairPoint p[2], int point, int split);
  void RouteT(const PairPoint& p) { RouteT(p.x, p.y); }
  void RouteS(const PairPoint& p) { RouteS(p.x, p.y); }
  void RouteT(double x, double y);
  void RouteS(double x, double y);
  void RouteReleaseT();
  void RouteReleaseS();
  void OutputT(int x, int y, int action);

  const PointerPairRow m_Row;
  CWorkClock& m_Clock;
  CMouseCtrlBase* m_pMouse = nullptr;
  PairRoute m_Route;
  std::atomic<int>& m_TX;
  std::atomic<int>& m_TY;
  int m_SX = 0;
  int m_SY = 0;
  bool m_bTDown = false;
  bool m_bSDown = false;
  int m_Assign[2] = {kNone, kNone};
  int64_t m_LastReportMs = 0;  // clock time of the last report
};
