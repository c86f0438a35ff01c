// Cost of one conversion per board report, for each grid size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

#include "Conversion.h"
#include "ConfigXML.h"
#include "RawRange.h"

namespace {

// Writes a bent (not affine) calibration of n points for a 1920 x 1080 screen and loads it.
std::unique_ptr<CConversion> Loaded(int n) {
  char dir[] = "/tmp/convbench.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  std::string path = std::string(dir) + "/config.xml";
  int cols = 0, rows = 0;
  rawrange::GridOf(n, cols, rows);
  std::string attrs = "dotNum=\"" + std::to_string(n) + "\"";
  for (int i = 0; i < cols; ++i) {
    for (int j = 0; j < rows; ++j) {
      double sx = std::trunc(1920 * 0.92 / (cols - 1) * i + 1920 * 0.04);
      double sy = std::trunc(1080 * 0.92 / (rows - 1) * j + 1080 * 0.04);
      double bx = 300 + 6 * sx + 0.002 * sx * sx + 0.3 * sy;
      double by = 500 + 9 * sy + 0.001 * sx * sy;
      attrs += " dot" + std::to_string(i * rows + j) + "=\"" + configtext::FormatPair(bx, by) + "\"";
    }
  }
  FILE* f = fopen(path.c_str(), "w");
  if (!f) std::abort();
  fprintf(f, "<Config><ZynBoardWorkETPD><coordinate %s/></ZynBoardWorkETPD></Config>\n",
          attrs.c_str());
  fclose(f);
  auto conv = std::make_unique<CConversion>("ZynBoardWorkETPD", "coordinate", path);
  conv->SetScreenSize(1920, 1080);
  conv->Update();
  remove(path.c_str());
  rmdir(dir);
  if (!conv->IsCalibrated()) std::abort();
  return conv;
}

void BM_Convert(benchmark::State& state) {
  auto conv = Loaded(static_cast<int>(state.range(0)));
  // A walk over the whole board and somewhat beyond, so that every cell is visited.
  double x = 0, y = 0;
  for (auto _ : state) {
    ScreenPoint p = conv->Convert(x, y);
    benchmark::DoNotOptimize(p);
    x += 97.3;
    if (x > 20000) {
      x = -500;
      y += 131.7;
      if (y > 11000) y = -500;
    }
  }
}

}  // namespace

BENCHMARK(BM_Convert)->Arg(4)->Arg(9)->Arg(20)->Arg(12)->Arg(25);
BENCHMARK_MAIN();
