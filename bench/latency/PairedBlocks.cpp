#include "PairedBlocks.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "BenchProcess.h"
#include "ThreadCounters.h"

namespace {

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The simulator's reader inside board-server: the simulated HID road's own hop, which a real
// hidraw board does not have.
const char kTwinThread[] = "board-simlink";

struct Totals {
  double cpuNs = 0, runs = 0, twinCpuNs = 0, twinRuns = 0;
};

Totals Sum(pid_t pid) {
  Totals t;
  if (pid <= 0) return t;
  CThreadCounters counters;
  counters.Take(pid);
  for (const auto& entry : counters.Threads()) {
    const CThreadCounters::Thread& thread = entry.second;
    const bool twin = thread.name == kTwinThread;
    (twin ? t.twinCpuNs : t.cpuNs) += static_cast<double>(thread.cpuNs);
    (twin ? t.twinRuns : t.runs) += static_cast<double>(thread.runs);
  }
  return t;
}

}  // namespace

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  return v[std::min(v.size(), std::max<size_t>(i, 1)) - 1];
}

double RoadFigures::P(double q) const { return Percentile(us, q); }

double PairedFigures::RatioQuantile(double q) const { return Percentile(p50Ratios, q); }

CPairedBlocks::CPairedBlocks(int blockReports, int rateHz, int gapMs)
    : m_nBlock(std::max(blockReports, 1)),
      m_nPeriodNs(1000000000LL / std::max(rateHz, 1)),
      m_nGapNs(gapMs * 1000000LL) {}

std::vector<double> CPairedBlocks::Block(BenchRoad& road, int first, int64_t start, int64_t end,
                                         RoadFigures& into) {
  const Totals before = Sum(road.pid);
  road.clear();
  std::vector<int64_t> sentAt;
  for (int i = 0; i < m_nBlock; ++i) {
    benchproc::SleepUntil(start + i * m_nPeriodNs);
    sentAt.push_back(road.send(road.report(first + i, true)));
  }
  benchproc::SleepUntil(end);
  const std::vector<MotionArrival> arrivals = road.take();
  const int64_t takenAt = NowNs();
  const Totals after = Sum(road.pid);
  into.sent += m_nBlock;
  into.cpuNs += after.cpuNs - before.cpuNs;
  into.runs += after.runs - before.runs;
  into.twinCpuNs += after.twinCpuNs - before.twinCpuNs;
  into.twinRuns += after.twinRuns - before.twinRuns;

  // Each report pairs with the first event after it that came before the next report left (the
  // block's last one: before the events were taken).
  std::vector<double> us;
  size_t next = 0;
  for (int k = 0; k < m_nBlock; ++k) {
    if (sentAt[k] < 0) continue;
    while (next < arrivals.size() && arrivals[next].ns < sentAt[k]) ++next;
    if (next >= arrivals.size()) break;
    const int64_t limit = k + 1 < m_nBlock ? sentAt[k + 1] : takenAt;
    if (arrivals[next].ns >= limit) continue;
    us.push_back((arrivals[next].ns - sentAt[k]) / 1000.0);
    ++next;
  }
  into.us.insert(into.us.end(), us.begin(), us.end());
  return us;
}

PairedFigures CPairedBlocks::Run(BenchRoad& server, BenchRoad& direct, int reports) {
  PairedFigures out;
  const int64_t span = m_nBlock * m_nPeriodNs + m_nGapNs;
  for (int first = 0; first + m_nBlock <= reports; first += m_nBlock) {
    // Strictly alternating, so that neither road pauses longer than one block of the other
    // between its own (a style that lifts the pen after 100 ms of silence keeps it down).
    int64_t start = NowNs() + 2000000;
    const std::vector<double> serverUs = Block(server, first, start, start + span, out.server);
    start = NowNs() + 2000000;
    const std::vector<double> directUs = Block(direct, first, start, start + span, out.direct);
    // A block that lost most of its events says nothing about this moment.
    if (serverUs.size() * 2 < static_cast<size_t>(m_nBlock) || directUs.size() * 2 < static_cast<size_t>(m_nBlock))
      continue;
    const double d = Percentile(directUs, 0.5);
    if (d > 0) out.p50Ratios.push_back(Percentile(serverUs, 0.5) / d);
  }
  server.send(server.report(reports - 1, false));
  direct.send(direct.report(reports - 1, false));
  benchproc::SleepUntil(NowNs() + 150000000);
  return out;
}
