// The results waiting for the work thread: a ring of 100 entries. The producer never waits on the
// reader; when the ring is full the oldest unread entry gives way. The reader waits for an entry
// instead of polling, for a time or until Wake.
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
  // Takes an entry, waiting up to `wait` for one to be put (negative: no limit); false when none
  // came or Wake ended the wait.
  bool TakeWithin(CamEntry* entry, std::chrono::milliseconds wait);
  // Ends the reader's wait at once, or its next one when none waits. Any thread.
  void Wake();

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Put;
  CamEntry m_Entries[kSize];
  int m_nWrite = 0;
  int m_nRead = 0;
  bool m_bWoken = false;
};
