// The two chained smoothers of the smoothed pointer variant.
//
// One instance is shared by the whole process (Shared()). While a board is being replaced the
// old work thread may still be finishing when the new one starts, so the state is locked.
#pragma once

#include <mutex>

#include "MouseCtrlPoint.h"

class CMouseCtrlSmoothers {
 public:
  // The first sample after a reset comes back unchanged; later ones pass a = 0.2 in + 0.8 a and
  // then b = 0.5 a + 0.5 b (the second stage starts anew at its own first sample).
  MousePoint Feed(MousePoint in);
  void Reset();

  static CMouseCtrlSmoothers& Shared();

 private:
  std::mutex m_Mutex;
  bool m_bFirstStarted = false;
  MousePoint m_A;
  bool m_bSecondStarted = false;
  MousePoint m_B;
};
