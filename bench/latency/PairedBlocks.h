// Two roads from a board report to a pointer event, measured side by side: short blocks of
// reports at one rate, one road's block and then the other's, many times over, so that both see
// the same moments of a shared machine. Each pair of blocks gives a ratio of medians; the spread
// of those ratios says how far a single figure can be trusted. Beside the times, each road's
// processor time and scheduler runs per report (per-thread counters), which do not stretch with
// the load as waiting times do.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A motion event as a clock saw it.
struct MotionArrival {
  int64_t ns = 0;         // CLOCK_MONOTONIC at receipt
  double x = -1, y = -1;  // the absolute position the event carries, when it carries one
};

struct BenchRoad {
  std::function<std::vector<uint8_t>(int k, bool touch)> report;
  // Sends a report; its send time (CLOCK_MONOTONIC ns), or -1.
  std::function<int64_t(const std::vector<uint8_t>&)> send;
  std::function<void()> clear;  // forget what the clock saw
  std::function<std::vector<MotionArrival>()> take;
  pid_t pid = -1;  // the process whose threads are counted
};

struct RoadFigures {
  int sent = 0;
  std::vector<double> us;  // latency per matched report
  double cpuNs = 0;        // threads of the road's own program
  double twinCpuNs = 0;    // the simulator's thread inside it (board-simlink), apart
  double runs = 0;         // times its threads were scheduled
  double twinRuns = 0;
  double P(double q) const;
  double CpuUs() const { return sent ? cpuNs / 1000.0 / sent : 0; }
  double TwinCpuUs() const { return sent ? twinCpuNs / 1000.0 / sent : 0; }
  double RunsPerReport() const { return sent ? runs / sent : 0; }
  double TwinRunsPerReport() const { return sent ? twinRuns / sent : 0; }
};

struct PairedFigures {
  RoadFigures server, direct;
  std::vector<double> p50Ratios;  // server / direct median, one per pair of blocks
  double RatioQuantile(double q) const;
};

double Percentile(std::vector<double> v, double q);

class CPairedBlocks {
 public:
  // `blockReports` reports per block at `rateHz`, `gapMs` after each block for its last events.
  CPairedBlocks(int blockReports, int rateHz, int gapMs);

  // `reports` reports through each road; the server road's stroke is lifted at the end.
  PairedFigures Run(BenchRoad& server, BenchRoad& direct, int reports);

 private:
  // One block of road; fills `into` and returns the block's latencies. `end` is when the next
  // block begins: an event before it still belongs to this block's last report.
  std::vector<double> Block(BenchRoad& road, int first, int64_t start, int64_t end, RoadFigures& into);

  const int m_nBlock;
  const int64_t m_nPeriodNs;
  const int64_t m_nGapNs;
};
