// What every smoothing pointer variant does to a stroke's shape: it may lag, but the pointer
// reaches the pen's last position before the button is lifted, and it does not run past a corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BoardApp.h"
#include "MouseCtrlFakeApp.h"
#include "MouseCtrlRecorder.h"
#include "MouseCtrlSmoothers.h"

namespace {

enum Variant { kPlain, kFiltered, kSmoothed, kDual };

// One filter as a style uses it: the variant and the weights the style gives it.
struct FilterCase {
  const char* name;
  Variant variant;
  float rc1;
  float rc2;
  bool pairMax;
  bool strokeFilter = false;  // the system pointer's stroke filter after the style's smoothing
};

const FilterCase kFilters[] = {
    {"plain exact (ETPD, PS, two-point)", kPlain, 1.0f, 0.0f, false},
    {"plain, UI near (new 0.4)", kPlain, 0.4f, 0.6f, false},
    {"plain, UI far (new 0.1)", kPlain, 0.1f, 0.9f, false},
    {"jitter filter (IR)", kFiltered, 1.0f, 0.0f, false},
    {"smoothers (PSD)", kSmoothed, 1.0f, 0.0f, false},
    {"plain exact, stroke filter", kPlain, 1.0f, 0.0f, false, true},
    {"plain, UI near, stroke filter", kPlain, 0.4f, 0.6f, false, true},
    {"jitter filter, stroke filter", kFiltered, 1.0f, 0.0f, false, true},
    {"smoothers, stroke filter", kSmoothed, 1.0f, 0.0f, false, true},
};

struct Pt {
  double x;
  double y;
};

class Stroke {
 public:
  explicit Stroke(const FilterCase& f) : m_Filter(f) {
    CMouseCtrlSmoothers::Shared().Reset();
    MouseSettings s;
    s.fRC1 = f.rc1;
    s.fRC2 = f.rc2;
    s.bPairMax = f.pairMax;
    s.bStrokeFilter = f.strokeFilter;
    m_Mouse.SetSettings(s);
  }

  void Feed(int x, int y, int action) {
    switch (m_Filter.variant) {
      case kPlain: m_Mouse.MouseAction(x, y, action); break;
      case kFiltered: m_Mouse.MouseActionFiltered(x, y, action); break;
      case kSmoothed: m_Mouse.MouseActionSmoothed(x, y, action); break;
      case kDual: m_Mouse.MouseActionDual(x, y, action); break;
    }
  }

  // Where the pointer was moved while the button was down, and where it was at the lift.
  std::vector<Pt> Drawn() const {
    std::vector<Pt> out;
    bool down = false;
    for (const std::string& c : m_Mouse.Calls()) {
      int x = 0, y = 0;
      if (c == "ldown") down = true;
      if (c == "lup") down = false;
      if (down && sscanf(c.c_str(), "move %d %d", &x, &y) == 2) out.push_back({double(x), double(y)});
    }
    return out;
  }

  // The pointer's position when the button went up.
  bool AtLift(Pt& at) const {
    bool seen = false;
    for (const std::string& c : m_Mouse.Calls()) {
      int x = 0, y = 0;
      if (sscanf(c.c_str(), "move %d %d", &x, &y) == 2) at = {double(x), double(y)};
      if (c == "lup") seen = true;
      if (seen) break;
    }
    return seen;
  }

 private:
  FilterCase m_Filter;
  mutable CMouseCtrlRecorder m_Mouse;
};

// Deterministic jitter of at most `amp` pixels per coordinate.
int Jitter(int k, int amp) {
  if (amp == 0) return 0;
  unsigned v = static_cast<unsigned>(k) * 2654435761u;
  return static_cast<int>((v >> 16) % (2 * amp + 1)) - amp;
}

// A stroke from `from` in steps of `step` for n samples, then in steps of `turn` for m samples:
// the samples, pen on the board throughout.
std::vector<Pt> Corner(Pt from, Pt step, int n, Pt turn, int m) {
  std::vector<Pt> path;
  Pt p = from;
  for (int i = 0; i < n; ++i, p = {p.x + step.x, p.y + step.y}) path.push_back(p);
  for (int i = 0; i <= m; ++i, p = {p.x + turn.x, p.y + turn.y}) path.push_back(p);
  return path;
}

void Draw(Stroke& s, const std::vector<Pt>& path, int jitter) {
  for (size_t k = 0; k < path.size(); ++k)
    s.Feed(static_cast<int>(path[k].x) + Jitter(2 * k, jitter), static_cast<int>(path[k].y) + Jitter(2 * k + 1, jitter),
           kMouseTouch);
}

class StrokeTest : public ::testing::TestWithParam<FilterCase> {};

// Slow (2 px a report), fast (25 px) and still at the end: the pointer is at the pen's last
// reported position when the button goes up, wherever the smoothing had got to.
TEST_P(StrokeTest, LiftComesWhereThePenWasLast) {
  struct Speed {
    Pt step;
    int samples;
  };
  for (const Speed& speed : {Speed{{2, 1}, 60}, Speed{{25, -9}, 40}, Speed{{3, 3}, 30}}) {
    Stroke s(GetParam());
    std::vector<Pt> path = Corner({300, 600}, speed.step, speed.samples, {0, 0}, 0);
    Draw(s, path, 0);
    const Pt last = path.back();
    s.Feed(static_cast<int>(last.x), static_cast<int>(last.y), kMouseRelease);
    Pt at{-1, -1};
    ASSERT_TRUE(s.AtLift(at)) << GetParam().name;
    EXPECT_EQ(at.x, last.x) << GetParam().name << ", step " << speed.step.x;
    EXPECT_EQ(at.y, last.y) << GetParam().name << ", step " << speed.step.x;
  }
}

// How far the drawn path ran past the corner, along the direction it came in.
double Overshoot(const std::vector<Pt>& drawn, Pt corner, Pt in) {
  const double len = std::hypot(in.x, in.y);
  double worst = -1e9;
  for (const Pt& p : drawn) worst = std::max(worst, ((p.x - corner.x) * in.x + (p.y - corner.y) * in.y) / len);
  return worst;
}

// A star's point: in at (3, 1) a report, out at (-3, 1), a turn of 143 degrees; slow enough that
// the jitter filter finds the touch steady and thins it. Without jitter nothing may pass the
// corner by more than the one pixel that truncation costs; with jitter of 2 pixels, by no more
// than those 2 (plus that pixel).
TEST_P(StrokeTest, CornerIsNotOvershot) {
  for (int jitter : {0, 2}) {
    Stroke s(GetParam());
    const Pt in{3, 1};
    std::vector<Pt> path = Corner({400, 300}, in, 40, {-3, 1}, 40);
    const Pt corner{400 + 40 * in.x, 300 + 40 * in.y};
    Draw(s, path, jitter);
    s.Feed(static_cast<int>(path.back().x), static_cast<int>(path.back().y), kMouseRelease);
    EXPECT_LE(Overshoot(s.Drawn(), corner, in), jitter + 1.0) << GetParam().name << ", jitter " << jitter;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, StrokeTest, ::testing::ValuesIn(kFilters),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           return std::to_string(info.index);
                         });

// The jitter filter's own combination of a steady pair, (a + b) / 2 + |b - a| / 2, is the larger
// of the two per coordinate: on a stroke that rises in x while it falls in y it draws beside the
// stroke, by about half the pair's travel. It stays available as a setting; the pair's middle is
// the default.
TEST(StrokeFilters, PairMaxDrawsBesideTheStrokeWhereTheMiddleDoesNot) {
  auto worstOff = [](bool pairMax) {
    Stroke s({"jitter filter", kFiltered, 1.0f, 0.0f, pairMax});
    // Along the line x + y = 700, 2 px a report: steady, thinned to pairs.
    std::vector<Pt> path = Corner({300, 400}, {2, -2}, 60, {0, 0}, 0);
    Draw(s, path, 0);
    double worst = 0;
    for (const Pt& p : s.Drawn()) worst = std::max(worst, std::fabs(p.x + p.y - 700) / std::sqrt(2.0));
    return worst;
  };
  EXPECT_LE(worstOff(false), 1.5);  // truncation, up to a pixel in each coordinate
  EXPECT_GE(worstOff(true), 3.0);
}

// The second pen's records with smoothing weights: the up record comes where the pen was last,
// after a move there.
TEST(StrokeFilters, SecondPenLiftsWhereThePenWasLast) {
  std::vector<std::string> records;
  CMouseCtrlFakeApp app(&records);
  SetBoardApp(&app);
  CMouseCtrlRecorder mouse;
  MouseSettings s;
  s.fRC1 = 0.25f;
  s.fRC2 = 0.75f;
  mouse.SetSettings(s);
  for (int k = 0; k <= 20; ++k) mouse.MouseActionDual(100 + 10 * k, 50, kMouseTouch);
  mouse.MouseActionDual(300, 50, kMouseRelease);
  SetBoardApp(nullptr);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[records.size() - 2], "dual 1 300 50");
  EXPECT_EQ(records.back(), "dual 2 300 50");
}

}  // namespace
