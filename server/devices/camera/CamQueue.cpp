#include "CamQueue.h"

// Both indexes move under the lock: the reader and the writer each look at the other's.
void CCamQueue::Put(const CamEntry& entry) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries[m_nWrite] = entry;
    m_nWrite = (m_nWrite + 1) % kSize;
    if (m_nWrite == m_nRead) m_nRead = (m_nRead + 1) % kSize;  // full: drop the oldest
  }
  m_Put.notify_one();
}

bool CCamQueue::Take(CamEntry* entry) { return TakeWithin(entry, std::chrono::milliseconds(0)); }

bool CCamQueue::TakeWithin(CamEntry* entry, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  const auto ready = [this] { return m_nRead != m_nWrite || m_bWoken; };
  if (wait.count() < 0)
    m_Put.wait(lock, ready);
  else
    m_Put.wait_for(lock, wait, ready);
  if (m_nRead == m_nWrite) {
    m_bWoken = false;
    return false;
  }
  *entry = m_Entries[m_nRead];
  m_nRead = (m_nRead + 1) % kSize;
  return true;
}

void CCamQueue::Wake() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bWoken = true;
  }
  m_Put.notify_all();
}
