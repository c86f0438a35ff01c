#include "WakeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

CWakeSignal::CWakeSignal() : m_nFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWakeSignal::~CWakeSignal() {
  if (m_nFd >= 0) close(m_nFd);
}

void CWakeSignal::Raise() {
  const uint64_t one = 1;
  if (m_nFd >= 0 && write(m_nFd, &one, sizeof one) < 0) {
    // The counter is full: the descriptor is readable anyway.
  }
}

void CWakeSignal::Drain() {
  uint64_t count;
  if (m_nFd >= 0 && read(m_nFd, &count, sizeof count) < 0) {
    // Non-blocking: nothing was raised.
  }
}
