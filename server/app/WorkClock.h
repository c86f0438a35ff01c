// The time of a work thread and of what it drives (pointer injection, calibration end, lift
// time-outs, answer windows): every pause and every reading of the time goes through one clock,
// handed over in the work environment. The system clock sleeps; tests and fuzzing hand over a
// virtual one (CVirtualClock) whose pauses return at once.
#pragma once

#include <cstdint>

class CWorkClock {
 public:
  virtual ~CWorkClock() = default;
  // Milliseconds of a monotonic clock: a change of the wall clock must not fake a double tap or
  // cut a time-out short.
  virtual int64_t NowMs();
  // Sleeps the calling thread `micros` microseconds (not at all when not positive).
  virtual void Pause(int micros);
  void PauseMs(int ms) { Pause(ms > 0 ? ms * 1000 : 0); }

  // The process's real clock.
  static CWorkClock& System();
};
