// Cost of one checked conversion per camera report (ConvertChecked), for the 9- and 20-point
// calibrations of a camera board: the cell search by polygon test plus the cell's transform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ConfigXML.h"
#include "ConversionATF.h"
#include "RawRange.h"

namespace {

// The board seen by the camera at an angle: screen to board (tenths of a camera pixel).
void ToBoard(double sx, double sy, double& bx, double& by) {
  const double w = 1 + 0.00012 * sx + 0.00005 * sy;
  bx = (1.3 * sx + 0.1 * sy + 300) / w;
  by = (0.05 * sx + 1.6 * sy + 200) / w;
}

std::unique_ptr<CConversionATF> Loaded(int n) {
  char dir[] = "/tmp/atfbench.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  const std::string path = std::string(dir) + "/config.xml";
  int cols = 0, rows = 0;
  rawrange::GridOf(n, cols, rows);
  std::string attrs = "dotNum=\"" + std::to_string(n) + "\"";
  for (int i = 0; i < cols; ++i) {
    for (int j = 0; j < rows; ++j) {
      double bx = 0, by = 0;
      ToBoard(std::trunc(1920 * 0.92 / (cols - 1) * i + 1920 * 0.04),
              std::trunc(1080 * 0.92 / (rows - 1) * j + 1080 * 0.04), bx, by);
      attrs += " dot" + std::to_string(i * rows + j) + "=\"" + configtext::FormatPair(bx, by) + "\"";
    }
  }
  FILE* f = fopen(path.c_str(), "w");
  if (!f) std::abort();
  fprintf(f, "<Config><ZynBoardWorkLT><coordinate %s/></ZynBoardWorkLT></Config>\n", attrs.c_str());
  fclose(f);
  auto conv = std::make_unique<CConversionATF>("ZynBoardWorkLT", "coordinate", path);
  conv->SetScreenSize(1920, 1080);
  conv->Update();
  remove(path.c_str());
  rmdir(dir);
  if (conv->DotNum() != n) std::abort();
  return conv;
}

void BM_ConvertChecked(benchmark::State& state) {
  auto conv = Loaded(static_cast<int>(state.range(0)));
  // A walk over the whole camera picture, so that every cell (the last ones cost the most) and
  // the parts off the screen are visited.
  double x = 0, y = 0;
  int64_t valid = 0;
  for (auto _ : state) {
    ScreenPoint p;
    valid += conv->ConvertChecked(x, y, p);
    benchmark::DoNotOptimize(p);
    x += 37.3;
    if (x > 3200) {
      x -= 3200;
      y += 41.7;
      if (y > 2400) y -= 2400;
    }
  }
  state.counters["valid share"] =
      benchmark::Counter(static_cast<double>(valid) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_ConvertChecked)->Arg(9)->Arg(20);
BENCHMARK_MAIN();
