/*
 * Passes records from a producing thread to a single consumer through a ring indexed by two
 * counters that only grow. Offer fills a slot and then publishes it by advancing the head; Take
 * copies up to that head and then frees the slots by advancing the tail.
 */
#include "EventTap.h"

#include <cstdio>
#include <ctime>

CEventTap& CEventTap::Get() {
  static CEventTap tap;
  return tap;
}

void CEventTap::AddListener() { m_nListeners.fetch_add(1); }

void CEventTap::RemoveListener() {
  // What is still queued is taken by the next drain, or dropped by it when nobody listens then.
  m_nListeners.fetch_sub(1);
}

void CEventTap::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(m_Producer);
  m_Wake = std::move(wake);
}

void CEventTap::Offer(const TapRecord& record) {
  if (!Listening()) return;
  m_nOffered.fetch_add(1, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(m_Producer, std::try_to_lock);
  const uint64_t head = m_nHead.load(std::memory_order_relaxed);
  // The counters are not wrapped, so their difference is the fill: head 300 and tail 44 give 256,
  // a full ring. A producer that finds the mutex held drops its record too.
  if (!lock.owns_lock() || head - m_nTail.load(std::memory_order_acquire) >= kCapacity) {
    m_nDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  TapRecord& slot = m_Ring[head % kCapacity];
  slot = record;
  if (slot.timeNs == 0) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    slot.timeNs = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  // Published only after the slot is complete; the release pairs with the acquire in Take, which
  // would otherwise copy a half-written record.
  m_nHead.store(head + 1, std::memory_order_release);
  if (m_Wake && !m_bWoken.exchange(true)) m_Wake();
}

void CEventTap::Take(std::vector<TapRecord>& out, uint64_t& dropped) {
  out.clear();
  // Cleared first: a record offered from here on wakes the main thread again.
  m_bWoken.store(false);
  const uint64_t head = m_nHead.load(std::memory_order_acquire);
  uint64_t tail = m_nTail.load(std::memory_order_relaxed);
  if (Listening())
    for (; tail != head; ++tail) out.push_back(m_Ring[tail % kCapacity]);
  // Release order keeps Offer from reusing a slot before it has been copied out.
  m_nTail.store(head, std::memory_order_release);
  dropped = m_nDropped.exchange(0);
}

std::string FormatTapRecord(const TapRecord& r) {
  char line[160];
  snprintf(line, sizeof line, "time=%.3f raw=%.1f,%.1f screen=%d,%d type=%d state=%s",
           static_cast<double>(r.timeNs) / 1e9, r.rawX, r.rawY, r.screenX, r.screenY, r.type,
           r.key ? "key" : r.down ? "down" : "up");
  return line;
}
