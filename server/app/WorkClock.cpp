/*
 * Implements the real clock: steady time cut to whole milliseconds, and true sleeps.
 */
#include "WorkClock.h"

#include <chrono>
#include <thread>

int64_t CWorkClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CWorkClock::Pause(int micros) {
  if (micros > 0) std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

CWorkClock& CWorkClock::System() {
  // Built on the first call, once even when threads race.
  static CWorkClock clock;
  return clock;
}
