// The results waiting for the work thread: a ring of 100 entries. The producer never waits on the
// reader; when the ring is full the oldest unread entry gives way.
#pragma once

#include <mutex>

#include "CamEntry.h"

class CCamQueue {
 public:
  static constexpr int kSize = 100;

  void Put(const CamEntry& entry);
  // False when nothing is waiting.
  bool Take(CamEntry* entry);

 private:
  std::mutex m_Mutex;
  CamEntry m_Entries[kSize];
  int m_nWrite = 0;
  int m_nRead = 0;
};
