/*
 * Doubles a wait up to a limit: by default 1, 2, 4, 8, 16, 30, 30 seconds.
 */
#include "Backoff.h"

#include <algorithm>

// At least 1 ms, since doubling zero would never grow.
CBackoff::CBackoff(Duration first, Duration longest)
    : m_First(std::max(first, Duration(1))),
      m_Longest(std::max(longest, m_First)),
      m_Next(m_First) {}

CBackoff::Duration CBackoff::Next() {
  const Duration now = m_Next;
  m_Next = std::min(m_Next * 2, m_Longest);
  return now;
}
