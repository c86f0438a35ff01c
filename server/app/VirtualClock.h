// A clock for tests and fuzzing: a pause returns at once and moves the time on by its length, so
// lift time-outs, long presses, answer windows and the end of a calibration run take their
// course without waiting. Several threads may share it.
#pragma once

#include <atomic>
#include <cstdint>

#include "WorkClock.h"

class CVirtualClock : public CWorkClock {
 public:
  // `microsPerLook`: how far each reading of the time moves it on (0: only pauses and Advance
  // do). A loop that only watches the time (a board that keeps reporting while a drain waits for
  // its end) then still reaches its deadline.
  explicit CVirtualClock(int64_t microsPerLook = 0) : m_nPerLook(microsPerLook) {}

  int64_t NowMs() override;
  void Pause(int micros) override;
  void Advance(int64_t micros) { m_nMicros += micros; }
  int64_t NowMicros() const { return m_nMicros; }

 private:
  // Far from 0, so that "long ago" (a zero time stamp) is never mistaken for "just now".
  std::atomic<int64_t> m_nMicros{1000000000000LL};
  const int64_t m_nPerLook;
};
