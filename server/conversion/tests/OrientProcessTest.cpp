#include "OrientProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>

#include "Conversion.h"
#include "RecordingBoardApp.h"
#include "TempDir.h"

namespace {

std::string Config(const std::string& style, const std::string& constants) {
  return "<?xml version=\"1.0\"?>\n<Config>\n  <" + style + ">\n    <Constants " + constants +
         "/>\n    <coordinate dotNum=\"4\" dot0=\"(1.000000,2.000000)\"/>\n    <HOTKEY/>\n  </" +
         style + ">\n</Config>\n";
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
  Touch(p, 200, 5, 5);
  EXPECT_EQ(p.CurTarget(), 1);
  EXPECT_EQ(app.notified.size(), 1u);
  Touch(p, 19, 6, 6);
  EXPECT_EQ(p.CurTarget(), 2);
}

TEST_F(OrientProcessTest, StartInMidRunBeginsAgain) {
  COrientProcess p("ZynBoardWorkETPD", Write());
  ASSERT_TRUE(p.Start(4, 1));
  Touch(p, 19, 5, 5);
  Touch(p, 15, 6, 6);  // half a touch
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
  for (int i = 0; i < 9; ++i) done += Touch(p, 30, 1000 * (i / 3) + 500, 800 * (i % 3) + 400);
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
  EXPECT_EQ(dot8, "(2500.000000,2000.000000)");
  cfg.Close();

  CConversion conv("ZynBoardWorkETPD", "coordinate", path);
  conv.SetScreenSize(1920, 1080);
  conv.Update();
  ScreenPoint s = conv.Convert(2500, 2000);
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
    COrientProcess p("ZynBoardWorkETPD", Write());
    ASSERT_TRUE(p.Start(4, 1));
    for (int i = 0; i < 3; ++i) Touch(p, 19, i, i);
    c.spoil(path);
    std::string before = c.fileStays ? ReadFileText(path) : "";
    EXPECT_EQ(Touch(p, 19, 3, 3), 1) << c.name;
    EXPECT_EQ(app.reloads, 1) << c.name;  // the unchanged record is reloaded
    EXPECT_EQ(std::filesystem::exists(path), c.fileStays) << c.name;
    if (c.fileStays) {
      EXPECT_EQ(ReadFileText(path), before) << c.name;
    }
    chmod(path.c_str(), 0644);
  }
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
  for (int i = 0; i < 4; ++i) done += Touch(p, 19, i, i);
  EXPECT_EQ(done, 1);
  SetBoardApp(&app);
}

}  // namespace
