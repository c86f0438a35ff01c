// The waits between tries to bring a stalled camera back: the first wait, then each twice the one
// before, never more than the longest.
#pragma once

#include <chrono>

class CBackoff {
 public:
  using Duration = std::chrono::milliseconds;

  explicit CBackoff(Duration first = std::chrono::seconds(1), Duration longest = std::chrono::seconds(30));

  // The wait before the next try.
  Duration Next();
  // The camera works again: the next outage starts from the first wait.
  void Reset() { m_Next = m_First; }

 private:
  Duration m_First, m_Longest, m_Next;
};
