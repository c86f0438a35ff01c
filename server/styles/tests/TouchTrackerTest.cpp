// The LT style's touch tracker: identifiers across frames, gate, weight, assignment ties,
// identifier rotation and smoothing, as one table of frame sequences.
#include "TouchTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Pos {
  double x, y;
};
using Frame = std::vector<Pos>;

struct Out {
  double x, y;
  int id;
  int touching;
};

// A touch that moves right 50, 100, 150 ... pixels per frame for `k` frames, then jumps back
// past its start by one more step: inside the (growing) gate, but far from the prediction.
std::vector<Frame> AcceleratingThenReversing(int k, double& lastX, double& reversedX) {
  std::vector<Frame> frames;
  double x = 0;
  frames.push_back({{x, 500}});
  for (int i = 1; i <= k; ++i) {
    x += 50.0 * i;
    frames.push_back({{x, 500}});
  }
  lastX = x;
  reversedX = x - (50.0 * k + 50);
  frames.push_back({{reversedX, 500}});
  return frames;
}

// Two fingers sliding toward each other along nearly the same line and crossing.
std::vector<Frame> Crossing() {
  std::vector<Frame> frames;
  for (int k = 0; k <= 5; ++k) frames.push_back({{100.0 + 20 * k, 100}, {200.0 - 20 * k, 110}});
  return frames;
}

struct Case {
  std::string name;
  std::vector<Frame> frames;
  std::vector<Out> last;  // the list after the last frame's Track
  int weight;             // of the previous frame's first touch continuing as this one's; -1: none
  double smoothedX;       // of the last frame's first entry; NAN: not checked
  double direction;       // of the last frame's first entry; NAN: not checked
};

TEST(TouchTrackerTest, FrameSequences) {
  double fastX = 0, backX = 0;
  std::vector<Frame> accel = AcceleratingThenReversing(40, fastX, backX);
  const Case cases[] = {
      {"moving right 10 px a frame: e = 0, s = 10",
       {{{100, 100}}, {{110, 100}}, {{120, 100}}},
       {{120, 100, 0, 1}},
       1000, 0.7 * 120 + 0.3 * 110, 3 * kPi / 2},
      {"first frame: new, unsmoothed",
       {{{100, 100}, {400, 300}}},
       {{100, 100, 0, 1}, {400, 300, 1, 1}},
       -1, 100, 0},
      {"resting touch, new one 60 px right: outside the gate, the old track ends",
       {{{100, 100}}, {{160, 100}}},
       {{160, 100, 1, 1}, {100, 100, 0, 0}},
       -1, 160, NAN},
      {"50 px right of a resting touch: the gate is inclusive",
       {{{100, 100}}, {{150, 150}}},
       {{150, 150, 0, 1}},
       int(10000 / (2 * std::hypot(50, 50))), 0.7 * 150 + 0.3 * 100, NAN},
      {"gated, but s between 5000 and 10000: weight 1, no link",
       accel,
       {{backX, 500, 1, 1}, {fastX, 500, 0, 0}},
       1, backX, NAN},
      {"four equal weights: current 0 takes previous 1, current 1 previous 0",
       {{{100, 100}, {120, 100}}, {{110, 110}, {110, 90}}},
       {{110, 110, 1, 1}, {110, 90, 0, 1}},
       -1, NAN, NAN},
      {"tracks 0, 1, 2 end, then a new touch gets 3",
       {{{100, 100}, {500, 500}, {900, 900}}, {}, {{100, 100}}},
       {{100, 100, 3, 1}},
       -1, 100, NAN},
      {"an empty frame ends every track",
       {{{100, 100}, {500, 500}}, {}},
       {{100, 100, 0, 0}, {500, 500, 1, 0}},
       -1, NAN, NAN},
      {"crossing fingers keep their identifiers",
       Crossing(),
       {{200, 100, 0, 1}, {100, 110, 1, 1}},
       10000 / 20, 0.7 * 200 + 0.3 * 180, 3 * kPi / 2},
      {"one of two lifts: the other continues, the lifted one ends",
       {{{100, 100}, {600, 100}}, {{604, 103}}},
       {{604, 103, 1, 1}, {100, 100, 0, 0}},
       -1, NAN, NAN},
  };
  // Each case on a new tracker, and on one reset after five touches with their identifiers in
  // use and a larger table than the case's: a reset must leave nothing of them behind.
  for (const Case& c : cases)
    for (bool reused : {false, true}) {
      SCOPED_TRACE(c.name + (reused ? ", on a reset tracker" : ""));
      CTouchTracker tracker;
      if (reused) {
        for (int f = 0; f < 3; ++f) {
          std::vector<CTrackPoint> busy;
          for (int k = 0; k < 5; ++k) busy.emplace_back(130.0 + 3 * f + 7 * k, 95.0 + 4 * k);
          tracker.Track(busy);
        }
        tracker.Reset();
      }
      std::vector<CTrackPoint> list, previous;
      for (size_t f = 0; f < c.frames.size(); ++f) {
        previous = tracker.Previous();
        list.clear();
        for (const Pos& p : c.frames[f]) list.emplace_back(p.x, p.y);
        if (f + 1 == c.frames.size() && c.weight >= 0) {
          ASSERT_FALSE(previous.empty() || list.empty());
          EXPECT_EQ(c.weight, CTouchTracker::Weight(previous[0], list[0]));
        }
        tracker.Track(list);
      }
      ASSERT_EQ(c.last.size(), list.size());
      for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(c.last[i].x, list[i].x) << i;
        EXPECT_EQ(c.last[i].y, list[i].y) << i;
        EXPECT_EQ(c.last[i].id, list[i].id) << i;
        EXPECT_EQ(c.last[i].touching, list[i].touching) << i;
      }
      if (!std::isnan(c.smoothedX)) {
        EXPECT_DOUBLE_EQ(c.smoothedX, CTouchTracker::SmoothedX(list[0]));
      }
      if (!std::isnan(c.direction)) {
        EXPECT_NEAR(c.direction, list[0].direction, 1e-9);
      }
    }
}

TEST(TouchTrackerTest, AngleConvention) {
  struct Case {
    double dx, dy, angle;
  } cases[] = {{0, 5, 0},      {-5, 0, kPi / 2}, {0, -5, kPi},       {5, 0, 3 * kPi / 2},
               {0, 0, kPi},    {0.0005, 3, 0},   {5, 5, 7 * kPi / 4}, {-5, -5, 3 * kPi / 4}};
  for (const auto& c : cases) {
    CTrackPoint from(100, 100), to(100 + c.dx, 100 + c.dy);
    EXPECT_NEAR(c.angle, CTouchTracker::Angle(to, from), 1e-9) << c.dx << "," << c.dy;
  }
}

}  // namespace
