#include "OrientProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Conversion.h"
#include "RawRange.h"
#include "OrientAdvise.h"
#include "RecordingBoardApp.h"
#include "TempDir.h"

namespace {

std::string Config(const std::string& style, const std::string& constants) {
  return "<?xml version=\"1.0\"?>\n<Config>\n  <" + style + ">\n    <Constants " + constants +
         "/>\n    <coordinate dotNum=\"4\" dot0=\"(1.000000,2.000000)\"/>\n    <HOTKEY/>\n  </" +
         style + ">\n</Config>\n";
}

// Board points of a plausible grid on the ETPD range (1 .. 16384): column-major target order.
RealPair GridPoint(int points, int index) {
  const int rows = points == 4 ? 2 : 3;
  const double step = points == 4 ? 14000 : 7000;
  return {1000 + step * (index / rows), 1200 + step * (index % rows)};
}

class OrientProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CConfigXML::SetOpenRetry(1, 0);
    app.working = true;
    SetBoardApp(&app);
  }
  void TearDown() override {
    SetBoardApp(nullptr);
    CConfigXML::SetOpenRetry(15, 200);
  }

  std::string Write(const std::string& style = "ZynBoardWorkETPD",
                    const std::string& constants = "ORIENT_RECV_DATA_SIZE=\"10\"") {
    path = dir.Write("Config/config.xml", Config(style, constants));
    return path;
  }
  // One touch of n reports at (x, y), then the pen is lifted. Returns how often Feed said done.
  static int Touch(COrientProcess& p, int n, int x, int y) {
    int done = 0;
    for (int i = 0; i < n; ++i) done += p.Feed(x, y) ? 1 : 0;
    p.ResetTouch();
    return done;
  }
  static int Touch(COrientProcess& p, int n, const RealPair& at) {
    return Touch(p, n, static_cast<int>(at.x), static_cast<int>(at.y));
  }
  static int FeedTouch(COrientProcess& p, int n, const RealPair& at) { return Touch(p, n, at); }

  TempDir dir;
  std::string path;
  RecordingBoardApp app;
};

TEST_F(OrientProcessTest, TargetNeedsSkipPlusSamplesPlusOneReports) {
  struct Case {
    const char* style;
    int skip;
    int completing;  // the report of a touch that completes the target
  };
  const Case cases[] = {{"ZynBoardWorkIR", 12, 23}, {"ZynBoardWorkETPD", 8, 19}};
  for (const Case& c : cases) {
    COrientProcess p(c.style, Write(c.style));
    EXPECT_EQ(p.SkipCount(), c.skip);
    ASSERT_TRUE(p.Start(4, 1));
    EXPECT_EQ(p.SampleCount(), 10);
    Touch(p, c.completing - 1, 5, 5);
    EXPECT_EQ(p.CurTarget(), 0) << c.style;
    EXPECT_TRUE(app.notified.empty()) << c.style;
    Touch(p, c.completing, 5, 5);
    EXPECT_EQ(p.CurTarget(), 1) << c.style;
    EXPECT_EQ(app.notified.size(), 1u) << c.style;
    app.notified.clear();
  }
}

TEST_F(OrientProcessTest, AverageDropsTheLargestAndSmallestSample) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 1));
  for (int i = 0; i < 8; ++i) p.Feed(9999, -9999);  // skipped
  const int xs[10] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 100};
  for (int i = 0; i < 10; ++i) p.Feed(xs[i], i + 1);
  p.Feed(0, 0);
  ASSERT_EQ(p.CurTarget(), 1);
  EXPECT_DOUBLE_EQ(p.Result(0).x, 10);
  EXPECT_DOUBLE_EQ(p.Result(0).y, (55 - 10 - 1) / 8.0);
}

TEST_F(OrientProcessTest, OneTouchCompletesOneTargetOnly) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 1));
  Touch(p, 200, GridPoint(4, 0));
  EXPECT_EQ(p.CurTarget(), 1);
  EXPECT_EQ(app.notified.size(), 1u);
  Touch(p, 19, GridPoint(4, 1));
  EXPECT_EQ(p.CurTarget(), 2);
}

TEST_F(OrientProcessTest, StartInMidRunBeginsAgain) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 1));
  Touch(p, 19, GridPoint(4, 0));
  Touch(p, 15, GridPoint(4, 1));  // half a touch
  ASSERT_EQ(p.CurTarget(), 1);
  ASSERT_TRUE(p.Start(9, 1));
  EXPECT_EQ(p.CurTarget(), 0);
  EXPECT_EQ(p.TargetCount(), 9);
  EXPECT_EQ(p.Result(0).x, 0);
  Touch(p, 18, 7, 7);  // the count starts afresh
  EXPECT_EQ(p.CurTarget(), 0);
}

TEST_F(OrientProcessTest, NineTargetRunStoresTheCalibrationAndRebuilds) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(9, 1));
  int done = 0;
  for (int i = 0; i < 9; ++i) done += Touch(p, 30, 5000 * (i / 3) + 500, 4000 * (i % 3) + 400);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(app.notified, std::vector<std::string>(9, "fin"));
  EXPECT_EQ(app.reloads, 1);

  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(path.c_str()));
  int n = 0;
  cfg.GetInt("ZynBoardWorkETPD", "coordinate", "dotNum", n, 0);
  EXPECT_EQ(n, 9);
  std::string dot8;
  cfg.GetString("ZynBoardWorkETPD", "coordinate", "dot8", dot8);
  EXPECT_EQ(dot8, "(10500.000000,8400.000000)");
  cfg.Close();

  CConversion conv("ZynBoardWorkETPD", "coordinate", path);
  conv.SetScreenSize(1920, 1080);
  conv.Update();
  ScreenPoint s = conv.Convert(10500, 8400);
  EXPECT_NEAR(s.x, 1843, 1);
  EXPECT_NEAR(s.y, 1036, 1);

  // Over: later reports do nothing.
  EXPECT_EQ(Touch(p, 30, 1, 1), 0);
  EXPECT_EQ(app.notified.size(), 9u);
}

TEST_F(OrientProcessTest, KeyPointsGoToHotkeyAndLeaveTheCalibration) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  std::string before = ReadFileText(path);
  ASSERT_TRUE(p.Start(3, 2));
  int done = 0;
  for (int i = 0; i < 3; ++i) done += Touch(p, 19, 100 + i, 200 + i);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(app.reloads, 0);
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(path.c_str()));
  for (int i = 0; i < 3; ++i) {
    std::string key;
    EXPECT_TRUE(cfg.GetString("ZynBoardWorkETPD", "HOTKEY", ("key" + std::to_string(i)).c_str(), key));
    EXPECT_EQ(key, "(" + std::to_string(100 + i) + ".000000," + std::to_string(200 + i) + ".000000)");
  }
  std::string key3;
  EXPECT_FALSE(cfg.GetString("ZynBoardWorkETPD", "HOTKEY", "key3", key3));
  int n = 0;
  cfg.GetInt("ZynBoardWorkETPD", "coordinate", "dotNum", n, 0);
  EXPECT_EQ(n, 4);
  std::string dot0, dot1;
  cfg.GetString("ZynBoardWorkETPD", "coordinate", "dot0", dot0);
  EXPECT_EQ(dot0, "(1.000000,2.000000)");
  EXPECT_FALSE(cfg.GetString("ZynBoardWorkETPD", "coordinate", "dot1", dot1));
}

TEST_F(OrientProcessTest, ARunIsStoredWholeOrNotAtAll) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& path);
    bool fileStays;
  };
  const Case cases[] = {
      {"file gone", [](const std::string& f) { std::filesystem::remove(f); }, false},
      {"read-only file", [](const std::string& f) { chmod(f.c_str(), 0444); }, true},
      {"no coordinate key",
       [](const std::string& f) {
         std::ofstream(f) << "<Config><ZynBoardWorkETPD><HOTKEY/></ZynBoardWorkETPD></Config>";
       },
       true},
  };
  for (const Case& c : cases) {
    app.reloads = 0;
    app.notified.clear();
    COrientProcess p("ZynBoardWorkETPD", Write());
    ASSERT_TRUE(p.Start(4, 1));
    for (int i = 0; i < 3; ++i) Touch(p, 19, GridPoint(4, i));
    c.spoil(path);
    std::string before = c.fileStays ? ReadFileText(path) : "";
    EXPECT_EQ(Touch(p, 19, GridPoint(4, 3)), 1) << c.name;
    EXPECT_EQ(app.reloads, 1) << c.name;  // the unchanged record is reloaded
    // Not reported as done: a tool that did not announce the failure advise hears nothing more.
    EXPECT_EQ(app.notified, std::vector<std::string>(3, "fin")) << c.name;
    EXPECT_EQ(std::filesystem::exists(path), c.fileStays) << c.name;
    if (c.fileStays) {
      EXPECT_EQ(ReadFileText(path), before) << c.name;
    }
    chmod(path.c_str(), 0644);
  }
}

// A tool that announced it hears why the last point's save failed, in place of "fin"; the soft
// keys' positions (mode 2) the same.
TEST_F(OrientProcessTest, AFailedSaveIsAdvisedToAToolThatUnderstandsIt) {
  struct Case {
    const char* name;
    int mode;
    void (*spoil)(const std::string& path);
    int error;
  };
  const Case cases[] = {
      {"calibration, read-only file", 1, [](const std::string& f) { chmod(f.c_str(), 0444); }, EACCES},
      {"calibration, file gone", 1, [](const std::string& f) { std::filesystem::remove(f); }, ENOENT},
      {"soft keys, read-only file", 2, [](const std::string& f) { chmod(f.c_str(), 0444); }, EACCES},
  };
  for (const Case& c : cases) {
    app.notified.clear();
    COrientProcess p("ZynBoardWorkETPD", Write());
    ASSERT_TRUE(p.Start(4, c.mode, kAdvisesRejected | kAdvisesSaveFailed));
    for (int i = 0; i < 3; ++i) Touch(p, 19, GridPoint(4, i));
    c.spoil(path);
    EXPECT_EQ(Touch(p, 19, GridPoint(4, 3)), 1) << c.name;
    const std::vector<std::string> want = {"fin", "fin", "fin", "e" + std::to_string(c.error)};
    EXPECT_EQ(app.notified, want) << c.name;
    int error = -1;
    EXPECT_TRUE(IsSaveFailedAdvise(app.notified.back(), &error));
    EXPECT_EQ(error, c.error);
    chmod(path.c_str(), 0644);
  }
  // A save that works ends with "fin" and names the style code beside the points.
  app.notified.clear();
  COrientProcess p("ZynBoardWorkETPD", Write());
  p.SetStyleCode(19);
  ASSERT_TRUE(p.Start(4, 1, kAdvisesSaveFailed));
  for (int i = 0; i < 4; ++i) Touch(p, 19, GridPoint(4, i));
  EXPECT_EQ(app.notified, std::vector<std::string>(4, "fin"));
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(path.c_str()));
  std::string style;
  EXPECT_TRUE(cfg.GetString("ZynBoardWorkETPD", "coordinate", "style", style));
  EXPECT_EQ(style, "19");
}

TEST_F(OrientProcessTest, SampleCountOutsideItsLimitsFallsBackToTen) {
  struct Case {
    const char* constants;
    int samples;
  };
  const Case cases[] = {{"", 10}, {"ORIENT_RECV_DATA_SIZE=\"2\"", 10}, {"ORIENT_RECV_DATA_SIZE=\"3\"", 3},
                        {"ORIENT_RECV_DATA_SIZE=\"200\"", 200}, {"ORIENT_RECV_DATA_SIZE=\"201\"", 10},
                        {"ORIENT_RECV_DATA_SIZE=\"-5\"", 10}};
  for (const Case& c : cases) {
    COrientProcess p("ZynBoardWorkETPD", Write("ZynBoardWorkETPD", c.constants));
    ASSERT_TRUE(p.Start(4, 1));
    EXPECT_EQ(p.SampleCount(), c.samples) << c.constants;
    Touch(p, 8 + c.samples, 1, 1);
    EXPECT_EQ(p.CurTarget(), 0) << c.constants;
    Touch(p, 8 + c.samples + 1, 1, 1);
    EXPECT_EQ(p.CurTarget(), 1) << c.constants;
  }
  COrientProcess missing("ZynBoardWorkETPD", dir.File("none.xml"));
  ASSERT_TRUE(missing.Start(4, 1));
  EXPECT_EQ(missing.SampleCount(), 10);
}

TEST_F(OrientProcessTest, CountsAndModesOutsideTheRecordsAreRefused) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 1));
  Touch(p, 19, 1, 1);
  struct Case {
    int count, mode;
  };
  const Case refused[] = {{26, 1}, {0, 1}, {-1, 1}, {5, 1}, {29, 2}, {0, 2}, {4, 0}, {4, 3}};
  for (const Case& c : refused) {
    EXPECT_FALSE(p.Start(c.count, c.mode)) << c.count << " mode " << c.mode;
    EXPECT_EQ(p.TargetCount(), 4);  // the run goes on untouched
    EXPECT_EQ(p.CurTarget(), 1);
  }
  for (int n : {4, 9, 12, 20, 25}) EXPECT_TRUE(p.Start(n, 1)) << n;
  EXPECT_TRUE(p.Start(28, 2));
  EXPECT_TRUE(p.Start(1, 2));
}

TEST_F(OrientProcessTest, StartFromAnotherThreadNeverTearsARun) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 2));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread work([&] {
    while (!stop) {
      for (int i = 0; i < 19; ++i) p.Feed(i, i);
      p.ResetTouch();
      if (p.CurTarget() > 9) ++bad;  // never beyond the largest run started
    }
  });
  for (int i = 0; i < 300; ++i) p.Start(i % 2 ? 4 : 9, 2);
  stop = true;
  work.join();
  EXPECT_EQ(bad, 0);
}

TEST_F(OrientProcessTest, NoApplicationNoNotice) {
  SetBoardApp(nullptr);
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 1));
  int done = 0;
  for (int i = 0; i < 4; ++i) done += Touch(p, 19, GridPoint(4, i));
  EXPECT_EQ(done, 1);
  SetBoardApp(&app);
}

// A touch that cannot belong to the current target, at every position of a 9-point run after
// the first two (taken as they come: nothing is measured before them): the target stays, the
// tool hears "off", and the run still stores the right points.
TEST_F(OrientProcessTest, AMisclickAtAnyTargetIsNotTakenAndTheRunStoresTheRightPoints) {
  struct Miss {
    const char* what;
    RealPair (*at)(int target);
  };
  const Miss misses[] = {
      // The previous target again (a double tap); for target 0 the middle of the board.
      {"previous target", [](int t) { return t == 0 ? GridPoint(9, 4) : GridPoint(9, t - 1); }},
      // A target further on (a jump ahead); for the last one the first target.
      {"target ahead", [](int t) { return GridPoint(9, t == 8 ? 0 : (t + 4) % 9 == t ? 0 : (t + 4) % 9); }},
      // Halfway to the neighbouring target along the row or column.
      {"half a step off",
       [](int t) {
         RealPair p = GridPoint(9, t);
         p.y += t % 3 == 2 ? -3500 : 3500;
         return p;
       }},
  };
  for (const Miss& m : misses) {
    for (int at = 2; at < 9; ++at) {
      app.notified.clear();
      app.reloads = 0;
      COrientProcess p("ZynBoardWorkETPD", Write());
      ASSERT_TRUE(p.Start(9, 1, kAdvisesRejected));
      int done = 0;
      for (int t = 0; t < 9; ++t) {
        if (t == at) {
          done += Touch(p, 30, m.at(t));
          EXPECT_EQ(p.CurTarget(), t) << m.what << " at " << at;
          ASSERT_FALSE(app.notified.empty());
          EXPECT_EQ(app.notified.back(), "off") << m.what << " at " << at;
        }
        done += Touch(p, 30, GridPoint(9, t));
        EXPECT_EQ(p.CurTarget(), t + 1) << m.what << " at " << at << " target " << t;
      }
      EXPECT_EQ(done, 1) << m.what << " at " << at;
      std::vector<std::string> expected(9, "fin");
      expected.insert(expected.begin() + at, "off");
      EXPECT_EQ(app.notified, expected) << m.what << " at " << at;
      CConfigXML cfg;
      ASSERT_TRUE(cfg.Open(path.c_str()));
      for (int t = 0; t < 9; ++t) {
        std::string dot;
        cfg.GetString("ZynBoardWorkETPD", "coordinate", ("dot" + std::to_string(t)).c_str(), dot);
        const RealPair g = GridPoint(9, t);
        char want[64];
        std::snprintf(want, sizeof want, "(%f,%f)", g.x, g.y);
        EXPECT_EQ(dot, want) << m.what << " at " << at;
      }
    }
  }
}

// Boards are mirrored or turned: the rule learns the steps from the points taken, and a run
// with a little distortion (a projector's keystone) is taken whole.
TEST_F(OrientProcessTest, MirroredTurnedAndSlightlyDistortedGridsAreTakenWhole) {
  struct Layout {
    const char* name;
    RealPair (*at)(int c, int r);
  };
  const Layout layouts[] = {
      {"mirrored x", [](int c, int r) { return RealPair{15000.0 - 6000 * c, 1500.0 + 6500 * r}; }},
      {"turned", [](int c, int r) { return RealPair{1500.0 + 6500 * r, 15000.0 - 6000 * c}; }},
      {"keystone", [](int c, int r) {
         const double shrink = 1 - 0.12 * r / 2;  // the bottom row 12 % narrower
         return RealPair{8200 + (c - 1) * 6500 * shrink, 1500.0 + 6400 * r + 300 * c};
       }},
  };
  for (const Layout& l : layouts) {
    app.notified.clear();
    COrientProcess p("ZynBoardWorkETPD", Write());
    ASSERT_TRUE(p.Start(9, 1, kAdvisesRejected));
    int done = 0;
    for (int t = 0; t < 9; ++t) done += Touch(p, 30, l.at(t / 3, t % 3));
    EXPECT_EQ(done, 1) << l.name;
    EXPECT_EQ(app.notified, std::vector<std::string>(9, "fin")) << l.name;
  }
}

// The rule must never lock a board out: the same place touched twice for one target is taken.
TEST_F(OrientProcessTest, ATouchRefusedTwiceAtTheSamePlaceIsTaken) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(9, 1, kAdvisesRejected));
  Touch(p, 30, GridPoint(9, 0));
  Touch(p, 30, GridPoint(9, 1));
  Touch(p, 30, GridPoint(9, 1));  // refused: the previous target again
  EXPECT_EQ(p.CurTarget(), 2);
  Touch(p, 30, GridPoint(9, 7));  // refused elsewhere
  EXPECT_EQ(p.CurTarget(), 2);
  Touch(p, 30, static_cast<int>(GridPoint(9, 7).x) + 20, static_cast<int>(GridPoint(9, 7).y));  // insists
  EXPECT_EQ(p.CurTarget(), 3);
  EXPECT_EQ(app.notified, (std::vector<std::string>{"fin", "fin", "off", "off", "fin"}));
}

// A tool that did not announce "off" advances on every advise: every touch is taken, as before.
TEST_F(OrientProcessTest, AToolThatDidNotAnnounceOffHasEveryTouchTaken) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 1, kAdvisesSaveFailed));
  Touch(p, 30, GridPoint(4, 0));
  Touch(p, 30, GridPoint(4, 1));
  Touch(p, 30, GridPoint(4, 1));  // the previous target again: taken for target 2
  EXPECT_EQ(p.CurTarget(), 3);
  EXPECT_EQ(app.notified, std::vector<std::string>(3, "fin"));
}

// The rule judges a touch against the steps of this run only, whatever the board's units: a grid
// a few units wide, a 12-bit pen, a 16-bit frame, an IR frame of 600 units in 1/256 steps, a
// rotated UI board with negative coordinates. The right touches are all taken; a touch of the
// previous target again, or half a step off, is not.
TEST_F(OrientProcessTest, TheMisclickRuleHoldsOnLargeAndSmallRanges) {
  struct Board {
    const char* name;
    double x0, y0;  // the first target's board point
    double ux, uy;  // one column step
    double vx, vy;  // one row step
  };
  const Board boards[] = {
      {"a few units", 2, 3, 30, 0, 0, 17},
      {"12-bit pen", 180, 200, 3600, 0, 0, 3500},
      {"16-bit frame", 2600, 2500, 60000, 0, 0, 58000},
      {"IR frame of 600 units", 5120, 6400, 560 * 256.0, 0, 0, 520 * 256.0},
      {"mirrored 16-bit frame", 63000, 2500, -60000, 0, 0, 58000},
      {"UI board, turned", -5000, 10000, 0, 35000, 45000, 0},
  };
  enum Touch { kRight, kPrevious, kHalfStep };
  const struct {
    const char* name;
    int count;
    int at;      // the target touched wrongly first
    Touch kind;
  } cases[] = {
      {"4 points, all right", 4, -1, kRight},
      {"4 points, the second again for the third", 4, 2, kPrevious},
      {"4 points, half a step off at the last", 4, 3, kHalfStep},
      {"9 points, half a step off down the first column", 9, 2, kHalfStep},
      {"9 points, the third again for the fourth", 9, 3, kPrevious},
      {"20 points, half a step off in the middle", 20, 9, kHalfStep},
  };
  for (const Board& b : boards) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(b.name) + ": " + c.name);
      int cols = 0, rows = 0;
      rawrange::GridOf(c.count, cols, rows);
      auto at = [&](int t, double dr = 0) {
        const double col = t / rows, row = t % rows + dr;
        return RealPair{b.x0 + col * b.ux + row * b.vx, b.y0 + col * b.uy + row * b.vy};
      };
      app.notified.clear();
      COrientProcess p("ZynBoardWorkIR", Write("ZynBoardWorkIR"));
      ASSERT_TRUE(p.Start(c.count, 1, kAdvisesRejected));
      std::vector<std::string> want;
      for (int t = 0; t < c.count; ++t) {
        if (t == c.at) {
          const RealPair wrong = c.kind == kPrevious ? at(t - 1) : at(t, t % rows == rows - 1 ? -0.5 : 0.5);
          FeedTouch(p, 40, wrong);
          EXPECT_EQ(p.CurTarget(), t);
          want.push_back("off");
        }
        FeedTouch(p, 40, at(t));
        EXPECT_EQ(p.CurTarget(), t + 1) << "target " << t;
        want.push_back("fin");
      }
      EXPECT_EQ(app.notified, want);
    }
  }
}

TEST_F(OrientProcessTest, KeyPointsAreNeverJudged) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(3, 2));
  for (int i = 0; i < 3; ++i) Touch(p, 19, 8000, 8000);  // three keys at one place: still taken
  EXPECT_EQ(app.notified, std::vector<std::string>(3, "fin"));
}

}  // namespace
