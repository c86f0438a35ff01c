// The live view of decoded reports for a diagnostic client ("board-ctl events").
//
// The work thread offers one record per handled report; while nobody listens that is one relaxed
// atomic load. While someone listens, records go into a bounded ring that the main thread drains
// without a lock: the work thread never waits for it (a full ring drops the record and counts the
// drop), so a slow or stuck listener can never hold up report handling.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct TapRecord {
  double rawX = 0;
  double rawY = 0;
  int screenX = 0;
  int screenY = 0;
  int type = 0;        // the style's report type
  bool key = false;    // a key report (pen button, frame key)
  bool down = false;   // button 1 held in the pointer output after the report
  int64_t timeNs = 0;  // CLOCK_MONOTONIC when it was handled
};

// One record as a line of "key=value" words (time in seconds, raw position, screen position,
// report type, state "down", "up" or "key").
std::string FormatTapRecord(const TapRecord& record);

class CEventTap {
 public:
  // Records waiting for the main thread; about a second of reports at the fastest boards' rate
  // (the camera's 90 frames/s, a pen's 100-200 reports/s). Beyond it the newest are dropped.
  static constexpr std::size_t kCapacity = 256;

  // The process's tap (board-server has one board at a time).
  static CEventTap& Get();

  bool Listening() const { return m_nListeners.load(std::memory_order_relaxed) > 0; }
  void AddListener();
  void RemoveListener();

  // Work thread: queues a record; never blocks. The first record after a drain calls the wake
  // function (which must not block either) so that the main thread takes them.
  void Offer(const TapRecord& record);
  // Main thread (one consumer): the queued records and the number dropped since the last call.
  void Take(std::vector<TapRecord>& out, uint64_t& dropped);
  void SetWake(std::function<void()> wake);

  // Test aid: records offered since start (queued or dropped).
  uint64_t Offered() const { return m_nOffered.load(); }

 private:
  std::atomic<int> m_nListeners{0};
  std::atomic<uint64_t> m_nOffered{0};
  std::atomic<uint64_t> m_nDropped{0};
  // One producer at a time (a second work thread overlapping the first drops its records); the
  // consumer takes no lock at all.
  std::mutex m_Producer;
  TapRecord m_Ring[kCapacity];
  std::atomic<uint64_t> m_nHead{0};  // written by the producer
  std::atomic<uint64_t> m_nTail{0};  // written by the consumer
  std::atomic<bool> m_bWoken{false};
  std::function<void()> m_Wake;  // under m_Producer
};
