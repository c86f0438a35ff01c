// The results waiting for the work thread: a ring of 100 entries. The producer never waits on the
// reader; when the ring is full the oldest unread entry gives way. The reader may wait a bounded
// time for an entry instead of polling.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "CamEntry.h"

class CCamQueue {
 public:
  static constexpr int kSize = 100;

  void Put(const CamEntry& entry);
  // False when nothing is waiting.
  bool Take(CamEntry* entry);
  // Takes an entry, waiting up to `wait` for one to be put; false when none came.
  bool TakeWithin(CamEntry* entry, std::chrono::milliseconds wait);

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Put;
  CamEntry m_Entries[kSize];
  int m_nWrite = 0;
  int m_nRead = 0;
};
