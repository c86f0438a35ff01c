#include "EventTap.h"

#include <cstdio>
#include <ctime>

CEventTap& CEventTap::Get() {
  static CEventTap tap;
  return tap;
}

void CEventTap::AddListener() { m_nListeners.fetch_add(1); }

void CEventTap::RemoveListener() {
  if (m_nListeners.fetch_sub(1) > 1) return;
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Queue.clear();
}

void CEventTap::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Wake = std::move(wake);
}

void CEventTap::Offer(const TapRecord& record) {
  if (!Listening()) return;
  m_nOffered.fetch_add(1, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(m_Mutex, std::try_to_lock);
  if (!lock.owns_lock() || m_Queue.size() >= kCapacity) {
    m_nDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  m_Queue.push_back(record);
  if (m_Queue.back().timeNs == 0) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    m_Queue.back().timeNs = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  if (m_bWoken || !m_Wake) return;
  m_bWoken = true;
  m_Wake();
}

void CEventTap::Take(std::vector<TapRecord>& out, uint64_t& dropped) {
  out.clear();
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    out.assign(m_Queue.begin(), m_Queue.end());
    m_Queue.clear();
    m_bWoken = false;
  }
  dropped = m_nDropped.exchange(0);
}

std::string FormatTapRecord(const TapRecord& r) {
  char line[160];
  snprintf(line, sizeof line, "time=%.3f raw=%.1f,%.1f screen=%d,%d type=%d state=%s",
           static_cast<double>(r.timeNs) / 1e9, r.rawX, r.rawY, r.screenX, r.screenY, r.type,
           r.key ? "key" : r.down ? "down" : "up");
  return line;
}
