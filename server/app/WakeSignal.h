// A flag one thread raises and another waits for in poll() beside its other descriptors: an
// eventfd, so that a waiting thread needs no time-out to see a stop request or a finished job.
#pragma once

class CWakeSignal {
 public:
  CWakeSignal();
  ~CWakeSignal();
  CWakeSignal(const CWakeSignal&) = delete;
  CWakeSignal& operator=(const CWakeSignal&) = delete;

  // -1 when no eventfd could be made (the waiter then falls back to a bounded wait).
  int Fd() const { return m_nFd; }
  // Makes the descriptor readable until Drain. Any thread.
  void Raise();
  void Drain();

 private:
  int m_nFd;
};
