// Time source of the pointer injection: the release time for double taps and the short pauses of
// a right click. Tests substitute a manual clock so that no test sleeps.
#pragma once

#include <cstdint>

class CMouseCtrlClock {
 public:
  virtual ~CMouseCtrlClock() = default;
  // Milliseconds of a monotonic clock: a change of the wall clock must not fake a double tap.
  virtual int64_t NowMs();
  virtual void Pause(int micros);

  // The process's real clock.
  static CMouseCtrlClock& System();
};
