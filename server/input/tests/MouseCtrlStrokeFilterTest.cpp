// The stroke filter on its own, and as the pointer variants use it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "MouseCtrlRecorder.h"
#include "MouseCtrlSmoothers.h"
#include "MouseCtrlStrokeFilter.h"

namespace {

// Deterministic Gaussian jitter (Box-Muller over a linear congruential generator).
class Jitter {
 public:
  explicit Jitter(unsigned seed) : m_State(seed) {}
  double Next(double sigma) {
    const double u1 = Uniform(), u2 = Uniform();
    return sigma * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
  }

 private:
  double Uniform() {
    m_State = m_State * 6364136223846793005ULL + 1442695040888963407ULL;
    return ((m_State >> 11) + 0.5) / 9007199254740992.0;
  }
  unsigned long long m_State;
};

double Rms(const std::vector<MousePoint>& v) {
  double mx = 0, my = 0;
  for (const MousePoint& p : v) mx += p.x, my += p.y;
  mx /= v.size();
  my /= v.size();
  double s = 0;
  for (const MousePoint& p : v) s += (p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my);
  return std::sqrt(s / v.size());
}

// A held pen with 0.5 to 1.5 px RMS of jitter per axis: the pointer's wander is at most a third of
// the samples', once the average has settled, also where the pen's mean lies on the boundary
// between two pixels. (Near 2 px the larger steps reach the leash and the reduction falls to
// about 3x.)
TEST(MouseCtrlStrokeFilter, StillsTheJitterOfAHeldPen) {
  for (double sigma : {0.5, 1.0, 1.5})
    for (double mid : {0.0, 0.5}) {
    Jitter jitter(11);
    CMouseCtrlStrokeFilter f;
    f.Start({800, 500});
    std::vector<MousePoint> in, out;
    for (int k = 0; k < 400; ++k) {
      const MousePoint p{static_cast<int>(std::floor(800 + mid + jitter.Next(sigma))),
                         static_cast<int>(std::floor(500 + mid + jitter.Next(sigma)))};
      const MousePoint o = f.Feed(p);
      if (k < 100) continue;
      in.push_back(p);
      out.push_back(o);
    }
    EXPECT_LE(Rms(out) * 3, Rms(in)) << "jitter " << sigma << ", mean at +" << mid << ": in " << Rms(in)
                                     << ", out " << Rms(out);
  }
}

// Samples that alternate between two pixels put the average on their boundary: the pointer keeps
// one of them instead of flipping with every report.
TEST(MouseCtrlStrokeFilter, AverageOnAPixelBoundaryDoesNotFlip) {
  CMouseCtrlStrokeFilter f;
  f.Start({100, 200});
  MousePoint last = f.Feed({101, 201});
  int changes = 0;
  for (int k = 0; k < 300; ++k) {
    const MousePoint o = f.Feed(k % 2 ? MousePoint{101, 201} : MousePoint{100, 200});
    if (k >= 100 && !(o == last)) ++changes;
    last = o;
  }
  EXPECT_EQ(changes, 0);
}

// A straight stroke, slow to very fast: the pointer stays on the line (within the pixel grid) and
// trails the pen by no more than the leash.
TEST(MouseCtrlStrokeFilter, FollowsAStraightLineWithinTheLeash) {
  struct Step {
    double dx, dy;
  };
  for (const Step s : {Step{1.2, 0.4}, Step{4.8, 0}, Step{3.4, 3.4}, Step{-25, 9}, Step{0, -60}}) {
    CMouseCtrlStrokeFilter f;
    f.Start({1000, 500});
    const double len = std::hypot(s.dx, s.dy);
    double worstOff = 0, worstLag = 0;
    for (int k = 1; k <= 60; ++k) {
      const double px = 1000 + k * s.dx, py = 500 + k * s.dy;
      const MousePoint o = f.Feed({static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))});
      // Distance across the line through the start, and behind the pen along it.
      worstOff = std::max(worstOff, std::fabs(((o.x - 1000) * s.dy - (o.y - 500) * s.dx) / len));
      worstLag = std::max(worstLag, ((px - o.x) * s.dx + (py - o.y) * s.dy) / len);
    }
    EXPECT_LE(worstOff, 1.0) << "step " << s.dx << "," << s.dy;
    EXPECT_LE(worstLag, CMouseCtrlStrokeFilter::kMaxLagPx + 1.0) << "step " << s.dx << "," << s.dy;
    EXPECT_GT(worstLag, 0.5) << "step " << s.dx << "," << s.dy << ": the filter does nothing";
  }
}

// A new press starts afresh where the pen touched: nothing of the last stroke pulls at it.
TEST(MouseCtrlStrokeFilter, PressStartsAfresh) {
  CMouseCtrlStrokeFilter f;
  f.Start({100, 100});
  for (int k = 1; k <= 20; ++k) f.Feed({100 + 10 * k, 100});
  f.Start({900, 700});
  const MousePoint o = f.Feed({900, 700});
  EXPECT_EQ(o.x, 900);
  EXPECT_EQ(o.y, 700);
}

// Through the pointer variants: a fast stroke drawn through the filter trails the pen by the
// leash (4 px), and the lift first brings the pointer exactly to the pen's last sample; with the
// setting off the samples are drawn as the style leaves them.
struct VariantCase {
  const char* name;
  int variant;  // 0 plain, 1 jitter-suppressing, 2 smoothed
  bool strokeFilter;
  const char* lastMove;  // where the last sample is drawn
};

class MouseCtrlStrokeVariantTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(MouseCtrlStrokeVariantTest, TrailsWhileDownAndLiftsOnTheLastSample) {
  const VariantCase& c = GetParam();
  CMouseCtrlSmoothers::Shared().Reset();
  CMouseCtrlRecorder mouse;
  MouseSettings s;
  s.fRC1 = 1;
  s.bStrokeFilter = c.strokeFilter;
  s.bStyleSmoothing = false;
  mouse.SetSettings(s);
  auto feed = [&](int x, int y, int action) {
    if (c.variant == 0) mouse.MouseAction(x, y, action);
    if (c.variant == 1) mouse.MouseActionFiltered(x, y, action);
    if (c.variant == 2) mouse.MouseActionSmoothed(x, y, action);
  };
  // 30 px a report: the jitter-suppressing variant finds it unsteady and passes every sample.
  for (int k = 0; k <= 20; ++k) feed(100 + 30 * k, 300, kMouseTouch);
  std::vector<std::string> calls = mouse.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), c.lastMove) << c.name;
  feed(700, 300, kMouseRelease);
  calls = mouse.Calls();
  ASSERT_GE(calls.size(), 2u);
  if (c.strokeFilter) {
    EXPECT_EQ(calls[calls.size() - 2], "move 700 300") << c.name;
  }
  EXPECT_EQ(calls.back(), "lup") << c.name;
  // The next stroke starts where it touches.
  feed(50, 60, kMouseTouch);
  feed(50, 60, kMouseTouch);
  calls = mouse.Calls();
  EXPECT_EQ(calls.back(), "move 50 60") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Variants, MouseCtrlStrokeVariantTest,
                         ::testing::Values(VariantCase{"plain", 0, true, "move 696 300"},
                                           VariantCase{"plain off", 0, false, "move 700 300"},
                                           VariantCase{"filtered", 1, true, "move 696 300"},
                                           VariantCase{"filtered off", 1, false, "move 700 300"},
                                           VariantCase{"smoothed", 2, true, "move 696 300"},
                                           VariantCase{"smoothed off", 2, false, "move 700 300"}),
                         [](const ::testing::TestParamInfo<VariantCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// The style's own smoothing: with STYLE_SMOOTHING off the smoothed variant and the
// jitter-suppressing one draw the samples (their filters trail by tens of pixels on this stroke)
// and a style's per-report weights are not taken; on, all three are as before.
TEST(MouseCtrlStrokeFilter, StyleSmoothingSwitchesTheStylesOwnAveraging) {
  for (bool on : {false, true}) {
    CMouseCtrlSmoothers::Shared().Reset();
    CMouseCtrlRecorder smoothed, filtered, weighted;
    MouseSettings s;
    s.fRC1 = 1;
    s.bStyleSmoothing = on;
    smoothed.SetSettings(s);
    filtered.SetSettings(s);
    weighted.SetSettings(s);
    weighted.SetWeights(0.25f, 0.75f);
    for (int k = 0; k <= 10; ++k) {
      smoothed.MouseActionSmoothed(100 + 30 * k, 300, kMouseTouch);
      filtered.MouseActionFiltered(100 + 30 * k, 300, kMouseTouch);
      weighted.MouseAction(100 + 30 * k, 300, kMouseTouch);
    }
    EXPECT_EQ(smoothed.Calls().back() == "move 400 300", !on) << smoothed.Calls().back();
    EXPECT_EQ(filtered.Calls().back() == "move 400 300", !on) << filtered.Calls().back();
    EXPECT_EQ(weighted.Calls().back() == "move 400 300", !on) << weighted.Calls().back();
  }
}

}  // namespace
