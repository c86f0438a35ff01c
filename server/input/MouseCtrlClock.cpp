/*
 * Supplies monotonic milliseconds, so that changes to the system time cannot distort measured
 * intervals, and pauses that ignore zero or negative lengths.
 */
#include "MouseCtrlClock.h"

#include <chrono>
#include <thread>

int64_t CMouseCtrlClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void CMouseCtrlClock::Pause(int micros) {
  if (micros > 0) std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

CMouseCtrlClock& CMouseCtrlClock::System() {
  static CMouseCtrlClock clock;
  return clock;
}
