/*
 * Reads each thread's run time and run count from /proc and turns two such readings into rates.
 * Take fills one object; Since, called on the later reading with the earlier one, divides the
 * differences by the monotonic time between them.
 */
#include "ThreadCounters.h"

#include <dirent.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

void CThreadCounters::Take(pid_t pid) {
  m_Threads.clear();
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::istringstream in(ReadLine(dir + "/" + e->d_name + "/schedstat"));
      Thread t;
      uint64_t waitNs = 0;
      // A thread can end between readdir and this read; its line is then empty, the parse fails
      // and the thread is skipped.
      if (!(in >> t.cpuNs >> waitNs >> t.runs)) continue;
      t.name = ReadLine(dir + "/" + e->d_name + "/comm");
      m_Threads[atoi(e->d_name)] = t;
    }
    closedir(d);
  }
  m_nTakenAt = NowNs();
}

std::map<int, CThreadCounters::Rate> CThreadCounters::Since(const CThreadCounters& before) const {
  std::map<int, Rate> rates;
  const double seconds = (m_nTakenAt - before.m_nTakenAt) / 1e9;
  if (seconds <= 0) return rates;
  for (const auto& [tid, now] : m_Threads) {
    auto was = before.m_Threads.find(tid);
    const Thread zero;
    const Thread& then = was == before.m_Threads.end() ? zero : was->second;
    Rate r;
    r.name = now.name;
    r.wakeupsPerSecond = (now.runs - then.runs) / seconds;
    // For example, 5,000,000 ns of run time over 20 s gives 0.025 percent of a core.
    r.cpuPercent = (now.cpuNs - then.cpuNs) / (seconds * 1e9) * 100;
    rates[tid] = r;
  }
  return rates;
}
