// The camera board's processing path per frame, on frames of the simulated camera showing two
// touches and a large spot (a hand resting on the board); every eighth frame the touches are
// lifted, so that the blink decoding closes runs and queues markers as in use.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CameraTwin.h"
#include "CameraV4L2.h"
#include "ProcessImage.h"

namespace {

constexpr double kFramePeriodUs = 1e6 / 90;

// This thread's processor time in microseconds: what the frame costs, without the time the
// shared machine gives to others meanwhile.
double CpuUs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double WallUs() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Stats {
  double median, p99, mean;
};

Stats Summarise(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double v : us) sum += v;
  return Stats{us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], sum / us.size()};
}

void Print(const char* what, const Stats& s) {
  printf("%-34s median %7.1f us  p99 %7.1f us  mean %7.1f us  (%.2f %% of the 11.1 ms frame period)\n",
         what, s.median, s.p99, s.mean, 100 * s.median / kFramePeriodUs);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(100, atoi(argv[1])) : 3000;
  auto scene = std::make_shared<CCameraScene>();
  CCameraTwin twin("/dev/video-bench", scene);
  twin.SetPaced(false);
  CameraV4L2 camera(twin);
  if (!camera.Open("/dev/video-bench", 320, 240, 90)) return 1;
  const CCamSettings settings;
  CProcessImage process(&camera, settings);
  while (process.FrameCounter() <= settings.nExpCount)
    if (!process.Step()) return 1;

  std::vector<double> total, toRgb, processing, wall;
  CamReport report;
  int reports = 0;
  for (int i = 0; i < frames; ++i) {
    const double t = i % 200;
    if (i % 8 == 7)
      scene->SetSpots({SimSpot{250, 40, 60}});
    else
      scene->SetSpots({SimSpot{40 + t, 60 + t / 2, 8}, SimSpot{280 - t, 200 - t / 2, 10},
                       SimSpot{250, 40, 60}});
    if (!camera.Capture(10000, 500)) return 1;
    const double w0 = WallUs(), t0 = CpuUs();
    camera.ToRGB(process.Current());
    const double t1 = CpuUs();
    process.ProcessFrame();
    const double t2 = CpuUs(), w2 = WallUs();
    toRgb.push_back(t1 - t0);
    processing.push_back(t2 - t1);
    total.push_back(t2 - t0);
    wall.push_back(w2 - w0);
    while (process.GetReport(&report)) ++reports;
  }
  printf("%d frames of 320 x 240, two touches and a large spot, %d reports\n", frames, reports);
  printf("processor time of the processing thread:\n");
  Print("YUYV to RGB", Summarise(toRgb));
  Print("spots, centroids, blink, queue", Summarise(processing));
  Print("whole processing path", Summarise(total));
  printf("elapsed time (includes waits for the shared processor):\n");
  Print("whole processing path", Summarise(wall));
  const Stats s = Summarise(total);
  printf("goal: under 200 us per frame: %s\n", s.median < 200 ? "met" : "missed");
  return 0;
}
