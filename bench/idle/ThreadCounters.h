// The scheduler's per-thread counters of a process (/proc/PID/task/*/schedstat: run time in ns,
// and the number of times the thread ran), read twice to give wake-ups a second and CPU share.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

class CThreadCounters {
 public:
  struct Thread {
    std::string name;  // /proc/PID/task/TID/comm
    uint64_t cpuNs = 0;
    uint64_t runs = 0;
  };
  struct Rate {
    std::string name;
    double wakeupsPerSecond = 0;
    double cpuPercent = 0;  // of one core
  };

  // Reads the counters of every thread of pid now.
  void Take(pid_t pid);
  int64_t TakenAtNs() const { return m_nTakenAt; }
  const std::map<int, Thread>& Threads() const { return m_Threads; }

  // Per thread (by tid) from `before` to this reading; threads that started in between count
  // from zero, threads that ended are left out.
  std::map<int, Rate> Since(const CThreadCounters& before) const;

 private:
  int64_t m_nTakenAt = 0;
  std::map<int, Thread> m_Threads;
};
