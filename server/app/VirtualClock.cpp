#include "VirtualClock.h"

#include <thread>

int64_t CVirtualClock::NowMs() {
  if (m_nPerLook > 0) return (m_nMicros += m_nPerLook) / 1000;
  return m_nMicros / 1000;
}

void CVirtualClock::Pause(int micros) {
  if (micros > 0) m_nMicros += micros;
  // A thread that loops on pauses must not starve the one that watches it.
  std::this_thread::yield();
}
