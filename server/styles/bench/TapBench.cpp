// The work thread's cost per report with and without a listener of the live view. Rows:
//   ReportNobodyListens  an ETPD work thread handling pen reports, no "board-ctl events" running
//   ReportOneListener    the same with a listener (the main thread's draining is not counted)
//   TapCheckOnly         what the view adds while nobody listens: one atomic load
// The first and the third say whether an idle view costs anything measurable: the check is a
// nanosecond beside microseconds of handling.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "EventTap.h"
#include "MouseCtrlBase.h"
#include "ScreenSize.h"
#include "TempDir.h"
#include "WorkFakes.h"
#include "ZynBoardWorkETPD.h"

namespace {

// Pointer output that goes nowhere: only the work thread's own cost is measured.
class NullMouse : public CMouseCtrlBase {
 public:
  using CMouseCtrlBase::CMouseCtrlBase;
  void LeftDown() override {}
  void RightDown() override {}
  void LeftUp() override {}
  void RightUp() override {}
  void MoveTo(int, int) override {}
};

struct Rig {
  Rig() {
    screen::SetSizeSource([] { return ScreenSize{1920, 1080}; });
    WorkEnvironment env;
    env.configPath = dir.Write("Config/config.xml", ReadFileText(BOARD_DEFAULT_CONFIG));
    env.makeMouse = [](const std::string& style) { return std::make_unique<NullMouse>(style); };
    device = new FakeDevice(false);
    work = std::make_unique<CZynBoardWorkETPD>(env);
    work->Init(device);
    for (int i = 0; i < 64; ++i)
      reports.push_back(FakeDevice::EtpdAt(0xEE, i % 16 == 15 ? 0x83 : 0x81, 4000 + 37 * i, 6000 + 23 * i));
  }
  ~Rig() { screen::SetSizeSource(nullptr); }
  void Step(std::size_t i) {
    device->Push(reports[i % reports.size()]);
    work->ReadOnce();
  }

  TempDir dir;
  FakeApp app;
  FakeDevice* device = nullptr;
  std::unique_ptr<CZynBoardWorkETPD> work;
  std::vector<std::vector<unsigned char>> reports;
};

void BM_ReportNobodyListens(benchmark::State& state) {
  Rig rig;
  std::size_t i = 0;
  for (auto _ : state) rig.Step(i++);
}

void BM_ReportOneListener(benchmark::State& state) {
  Rig rig;
  CEventTap& tap = CEventTap::Get();
  tap.AddListener();
  std::vector<TapRecord> taken;
  uint64_t dropped = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    rig.Step(i++);
    if (i % 128 == 0) {
      state.PauseTiming();
      tap.Take(taken, dropped);
      state.ResumeTiming();
    }
  }
  tap.RemoveListener();
}

void BM_TapCheckOnly(benchmark::State& state) {
  CEventTap& tap = CEventTap::Get();
  for (auto _ : state) benchmark::DoNotOptimize(tap.Listening());
}

}  // namespace

BENCHMARK(BM_ReportNobodyListens);
BENCHMARK(BM_ReportOneListener);
BENCHMARK(BM_TapCheckOnly);
BENCHMARK_MAIN();
