#include "CamQueue.h"

// Both indexes move under the lock: the reader and the writer each look at the other's.
void CCamQueue::Put(const CamEntry& entry) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Entries[m_nWrite] = entry;
  m_nWrite = (m_nWrite + 1) % kSize;
  if (m_nWrite == m_nRead) m_nRead = (m_nRead + 1) % kSize;  // full: drop the oldest
}

bool CCamQueue::Take(CamEntry* entry) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_nRead == m_nWrite) return false;
  *entry = m_Entries[m_nRead];
  m_nRead = (m_nRead + 1) % kSize;
  return true;
}
