// Jitter filter and the process-wide smoothers on their own.
#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include "MouseCtrlJitterFilter.h"
#include "MouseCtrlSmoothers.h"

namespace {

struct CombineCase {
  MousePoint first;
  MousePoint second;
  MousePoint combined;
};

class MouseCtrlCombineTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(MouseCtrlCombineTest, IntegerCombination) {
  const CombineCase& c = GetParam();
  MousePoint got = CMouseCtrlJitterFilter::Combine(c.first, c.second);
  EXPECT_EQ(got.x, c.combined.x);
  EXPECT_EQ(got.y, c.combined.y);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, MouseCtrlCombineTest,
    ::testing::Values(CombineCase{{100, 200}, {104, 196}, {104, 200}},
                      CombineCase{{104, 196}, {100, 200}, {104, 200}},
                      CombineCase{{1, 0}, {2, 0}, {1, 0}},          // both halves truncate
                      CombineCase{{-5, -5}, {-2, -8}, {-2, -5}},    // toward zero, not down
                      CombineCase{{INT_MAX - 1, INT_MIN}, {INT_MAX, INT_MIN + 1}, {INT_MAX - 1, INT_MIN + 1}}));

int Outputs(CMouseCtrlJitterFilter& f, MousePoint p, int samples) {
  int n = 0;
  MousePoint out;
  for (int i = 0; i < samples; ++i) n += f.Feed(p, out) ? 1 : 0;
  return n;
}

TEST(MouseCtrlJitterFilter, SteadyTouchGivesOneOutputPerFourSamples) {
  CMouseCtrlJitterFilter f;
  EXPECT_EQ(Outputs(f, {50, 50}, 10), 10);  // warm-up and the first, not yet steady, group
  EXPECT_EQ(Outputs(f, {50, 50}, 40), 10);
}

// The tenth sample of a group decides: within 19 pixels (inclusive) of the group's first sample
// the touch is steady and that sample starts a pair (no output); otherwise it passes.
struct SteadyCase {
  MousePoint tenth;
  bool output;
};

class MouseCtrlSteadyTest : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(MouseCtrlSteadyTest, TenthSampleDecides) {
  CMouseCtrlJitterFilter f;
  ASSERT_EQ(Outputs(f, {100, 100}, 10), 10);  // warm-up, then samples 1 to 9 of the group
  MousePoint out;
  EXPECT_EQ(f.Feed(GetParam().tenth, out), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Radius, MouseCtrlSteadyTest,
                         ::testing::Values(SteadyCase{{100, 100}, false}, SteadyCase{{119, 81}, false},
                                           SteadyCase{{120, 100}, true}, SteadyCase{{100, 80}, true}));

TEST(MouseCtrlJitterFilter, WanderingTouchPassesEverySample) {
  CMouseCtrlJitterFilter f;
  MousePoint out;
  int n = 0;
  for (int i = 0; i < 40; ++i) n += f.Feed({i * 25, 0}, out) ? 1 : 0;
  EXPECT_EQ(n, 40);
}

TEST(MouseCtrlJitterFilter, ResetStartsWithAnUnchangedSample) {
  CMouseCtrlJitterFilter f;
  Outputs(f, {50, 50}, 30);
  f.Reset();
  MousePoint out;
  ASSERT_TRUE(f.Feed({900, 700}, out));
  EXPECT_EQ(out.x, 900);
  EXPECT_EQ(out.y, 700);
}

TEST(MouseCtrlSmoothers, ChainedWeights) {
  CMouseCtrlSmoothers s;
  struct {
    MousePoint in;
    MousePoint out;
  } steps[] = {
      {{100, -100}, {100, -100}},  // stored, unchanged
      {{200, -200}, {120, -120}},  // a = 120; second stage starts with it
      {{200, -200}, {128, -128}},  // a = 136; b = (136 + 120) / 2
      {{200, -200}, {138, -138}},  // a = 148 (148.8 truncated); b = (148 + 128) / 2
  };
  for (const auto& st : steps) {
    MousePoint got = s.Feed(st.in);
    EXPECT_EQ(got.x, st.out.x);
    EXPECT_EQ(got.y, st.out.y);
  }
  s.Reset();
  MousePoint got = s.Feed({7, 9});
  EXPECT_EQ(got.x, 7);
  EXPECT_EQ(got.y, 9);
}

// An old work thread may still be finishing while the next one starts: both reach the shared
// smoothers. Outputs are weighted means of inputs, so they never leave the inputs' range.
TEST(MouseCtrlSmoothers, TwoThreadsKeepOutputsInRange) {
  CMouseCtrlSmoothers s;
  auto drive = [&s](int base) {
    bool ok = true;
    for (int i = 0; i < 20000; ++i) {
      MousePoint p = s.Feed({base + i % 1000, base + i % 700});
      ok = ok && p.x >= 0 && p.x < 2000 && p.y >= 0 && p.y < 2000;
      if (i % 97 == 0) s.Reset();
    }
    return ok;
  };
  bool a = false, b = false;
  std::thread t1([&] { a = drive(0); });
  std::thread t2([&] { b = drive(1000); });
  t1.join();
  t2.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

}  // namespace
