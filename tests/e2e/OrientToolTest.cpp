// orient-tool against the real board-server with a simulated ETPD board: the user picks nine
// points, touches each target in turn and the new calibration moves the pointer; cancelling,
// losing the server, a second instance and a missing server end the tool as a user expects.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <cstdio>

#include "ScreenShot.h"
#include "ToolRig.h"
#include "XPointer.h"

namespace {

constexpr int kW = 1920, kH = 1080;
// Reports one touch needs to complete a target: 8 skipped, ORIENT_RECV_DATA_SIZE (10) averaged,
// one more to finish.
constexpr int kTargetReports = 8 + 10 + 1;

struct Point {
  double x;
  double y;
};

// Centre of target g of the nine-point grid (column-major, over the middle 92 % of the screen).
Point TargetCentre(int g) {
  const int column = g / 3, row = g % 3;
  return {column * (kW * 0.92 / 2) + kW * 0.04, row * (kH * 0.92 / 2) + kH * 0.04};
}

// The board position the simulated pen touches for target g: an affine grid unlike the shipped
// calibration, so that the new record is visibly in force afterwards.
Point RawFor(int g) { return {1000.0 + (g / 3) * 5000, 4000.0 + (g % 3) * 6000}; }

// The board position under screen point s once that grid is the calibration (it is affine).
Point RawAt(Point s) {
  const Point t0 = TargetCentre(0), t4 = TargetCentre(4);
  return {1000.0 + 5000 * (s.x - t0.x) / (t4.x - t0.x), 4000.0 + 6000 * (s.y - t0.y) / (t4.y - t0.y)};
}

enum class Mark { None, Red, Grey, Green };

Mark MarkOf(const ScreenShot& shot, int g) {
  const Point c = TargetCentre(g);
  const int x = static_cast<int>(c.x - 15), y = static_cast<int>(c.y - 15);
  const struct {
    Mark mark;
    Rgb colour;
  } marks[] = {{Mark::Red, {214, 45, 45}}, {Mark::Grey, {150, 154, 160}}, {Mark::Green, {46, 160, 80}}};
  Mark best = Mark::None;
  int bestCount = 40;  // a mark fills far more of its 30 x 30 square than stray pixels do
  for (const auto& m : marks) {
    const int n = shot.CountNear(x, y, 30, 30, m.colour, 30);
    if (n > bestCount) {
      best = m.mark;
      bestCount = n;
    }
  }
  return best;
}

// Marks after `taken` targets of nine: taken ones green, the next red, the rest grey.
std::vector<Mark> Expected(int taken) {
  std::vector<Mark> marks;
  for (int g = 0; g < 9; ++g) marks.push_back(g < taken ? Mark::Green : g == taken ? Mark::Red : Mark::Grey);
  return marks;
}

std::vector<Mark> MarksOnScreen(const std::string& display) {
  ScreenShot shot(display);
  std::vector<Mark> marks;
  for (int g = 0; g < 9; ++g) marks.push_back(MarkOf(shot, g));
  return marks;
}

bool ShowsMarks(ToolRig& rig, int taken, int timeoutMs = 30000) {
  return WaitUntil([&] { return MarksOnScreen(rig.Display()) == Expected(taken); }, timeoutMs);
}

bool PointerNear(ToolRig& rig, Point p) {
  const PointerState s = QueryPointer(rig.Display());
  return s.ok && std::abs(s.x - p.x) <= 1.0 && std::abs(s.y - p.y) <= 1.0;
}

Point ParsePair(const std::string& text) {
  Point p{-1, -1};
  sscanf(text.c_str(), "(%lf,%lf)", &p.x, &p.y);
  return p;
}

class OrientTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Ok());
    ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
    ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();
  }

  // Starts the tool, waits for its choice dialog and presses OK: the targets come up.
  void StartCalibration(const char* shotName = nullptr) {
    tool = rig.StartTool(ORIENT_TOOL_BIN);
    dialog = rig.WaitForWindows(tool->Pid());
    ASSERT_FALSE(dialog.empty()) << tool->Output();
    EXPECT_EQ("Tavix ET PS Drivers", rig.WindowName(dialog));
    if (shotName) rig.KeepShot(std::string(shotName) + "-choice");
    rig.Keys(dialog, "Return");
    ASSERT_TRUE(ShowsMarks(rig, 0)) << tool->Output();
    if (shotName) rig.KeepShot(std::string(shotName) + "-targets");
  }

  // Touches target g and waits for the tool to show the next marks.
  void TakeTarget(int g) {
    const Point raw = RawFor(g);
    rig.Touch(static_cast<int>(raw.x), static_cast<int>(raw.y), kTargetReports);
    if (g < 8) {
      ASSERT_TRUE(ShowsMarks(rig, g + 1)) << "after target " << g << "\n" << tool->Output();
    }
  }

  ToolRig rig;
  std::unique_ptr<ChildProcess> tool;
  std::string dialog;
};

TEST_F(OrientTool, NinePointsAreStoredAndMoveThePointer) {
  StartCalibration("orient");
  for (int g = 0; g < 9; ++g) {
    TakeTarget(g);
    if (HasFatalFailure()) return;
    if (g == 2) rig.KeepShot("orient-three-taken");
  }
  // The check: once the server has left calibration mode (it puts the pointer on the last target
  // with the new record), the pen clicks like a mouse. Each check target is touched 15 px to its right.
  ASSERT_NE(std::string::npos, tool->WaitFor("check: 4 targets", 30000)) << tool->Output();
  ASSERT_TRUE(WaitUntil([&] { return PointerNear(rig, TargetCentre(8)); }, 30000))
      << rig.Server().Output();
  rig.KeepShot("orient-check");
  const Point checks[] = {{518.4, 291.6}, {518.4, 788.4}, {1401.6, 291.6}, {1401.6, 788.4}};
  for (int k = 0; k < 4; ++k) {
    const Point raw = RawAt({checks[k].x + 15, checks[k].y});
    rig.Touch(static_cast<int>(raw.x), static_cast<int>(raw.y), kTargetReports);
    ASSERT_TRUE(WaitUntil([&] { return tool->Count("check click") == k + 1; }, 30000)) << tool->Output();
  }
  ASSERT_NE(std::string::npos, tool->WaitFor("check: average", 30000)) << tool->Output();
  double average = -1, worst = -1;
  const std::string out = tool->Output();
  sscanf(out.c_str() + out.find("check: average"), "check: average %lf px, worst %lf px", &average, &worst);
  EXPECT_NEAR(average, 15, 2) << out;
  EXPECT_NEAR(worst, 15, 2) << out;
  rig.KeepShot("orient-check-result");
  // "Done" is the first button of a small error and has the focus.
  rig.Keys(rig.WaitForWindows(tool->Pid()), "Return");
  EXPECT_EQ(0, tool->Wait(30000)) << tool->Output();

  ASSERT_TRUE(WaitUntil([&] { return rig.Tree().Get("ZynBoardWorkETPD", "coordinate", "dotNum") == "9"; },
                        30000))
      << rig.Server().Output();
  for (int g = 0; g < 9; ++g) {
    const Point stored = ParsePair(rig.Tree().Get("ZynBoardWorkETPD", "coordinate", "dot" + std::to_string(g)));
    EXPECT_DOUBLE_EQ(RawFor(g).x, stored.x) << "dot" << g;
    EXPECT_DOUBLE_EQ(RawFor(g).y, stored.y) << "dot" << g;
  }

  // With the new record in force a touch at dot4's board position lands on the centre target.
  const Point centre = RawFor(4);
  rig.Touch(static_cast<int>(centre.x), static_cast<int>(centre.y), 3);
  EXPECT_TRUE(WaitUntil([&] { return PointerNear(rig, TargetCentre(4)); }, 30000))
      << QueryPointer(rig.Display()).x << "," << QueryPointer(rig.Display()).y;
}

TEST_F(OrientTool, AMisclickIsNotTakenAndTheRunStillStoresTheRightPoints) {
  StartCalibration();
  for (int g = 0; g < 4; ++g) TakeTarget(g);
  if (HasFatalFailure()) return;
  // Target 4 is due; the pen lands on target 3 again.
  rig.Touch(static_cast<int>(RawFor(3).x), static_cast<int>(RawFor(3).y), kTargetReports);
  ASSERT_NE(std::string::npos, tool->WaitFor("target 4: touch not taken", 30000)) << tool->Output();
  rig.KeepShot("orient-rejected");
  EXPECT_TRUE(ShowsMarks(rig, 4, 2000)) << "the target moved on";
  for (int g = 4; g < 9; ++g) TakeTarget(g);
  if (HasFatalFailure()) return;
  ASSERT_NE(std::string::npos, tool->WaitFor("check: 4 targets", 30000)) << tool->Output();
  ASSERT_TRUE(WaitUntil([&] { return rig.Tree().Get("ZynBoardWorkETPD", "coordinate", "dotNum") == "9"; },
                        30000));
  for (int g = 0; g < 9; ++g) {
    const Point stored = ParsePair(rig.Tree().Get("ZynBoardWorkETPD", "coordinate", "dot" + std::to_string(g)));
    EXPECT_DOUBLE_EQ(RawFor(g).x, stored.x) << "dot" << g;
    EXPECT_DOUBLE_EQ(RawFor(g).y, stored.y) << "dot" << g;
  }
  rig.Keys(rig.WaitForWindows(tool->Pid()), "Escape");
  EXPECT_NE(-1, tool->Wait(30000));
}

// The configuration cannot be written when the last point is taken: the tool says that the
// calibration was not saved and why, shows no check step measuring the old calibration, and the
// file keeps the old record.
TEST_F(OrientTool, AFailedSaveIsShownAndNoCheckFollows) {
  StartCalibration();
  for (int g = 0; g < 8; ++g) TakeTarget(g);
  if (HasFatalFailure()) return;
  const std::string path = rig.Tree().ConfigPath();
  ASSERT_EQ(0, chmod(path.c_str(), 0444));  // left alone even by root
  const std::string before = ReadFileText(path);
  TakeTarget(8);
  ASSERT_NE(std::string::npos, tool->WaitFor("calibration not saved: Permission denied", 30000)) << tool->Output();
  rig.KeepShot("orient-not-saved");
  EXPECT_EQ(std::string::npos, tool->Output().find("check:")) << tool->Output();
  EXPECT_EQ(before, ReadFileText(path));
  chmod(path.c_str(), 0644);
  rig.Keys(rig.WaitForWindows(tool->Pid()), "Escape");
  EXPECT_NE(-1, tool->Wait(30000));
}

TEST_F(OrientTool, EscapeAfterTwoPointsKeepsTheOldCalibration) {
  const std::string before = ReadFileText(rig.Tree().ConfigPath());
  StartCalibration();
  TakeTarget(0);
  TakeTarget(1);
  if (HasFatalFailure()) return;
  const std::string targets = rig.WaitForWindows(tool->Pid());
  ASSERT_FALSE(targets.empty());
  rig.Keys(targets, "Escape");
  EXPECT_NE(-1, tool->Wait(30000)) << "ESC did not end the tool";

  // The shipped four-point record maps board position 8192 to the middle of the screen. Until
  // the server has left calibration mode a short touch is only a partial sample, so touch again.
  EXPECT_TRUE(WaitUntil(
      [&] {
        rig.Touch(8192, 8192, 3);
        return WaitUntil([&] { return PointerNear(rig, {kW / 2.0, kH / 2.0}); }, 1000);
      },
      30000))
      << rig.Server().Output();
  EXPECT_EQ(before, ReadFileText(rig.Tree().ConfigPath()));
}

TEST_F(OrientTool, ClosesWhenTheServerStops) {
  StartCalibration();
  if (HasFatalFailure()) return;
  rig.StopServer();
  EXPECT_NE(-1, tool->Wait(30000)) << tool->Output();
}

TEST_F(OrientTool, SecondInstanceIsTurnedAway) {
  tool = rig.StartTool(ORIENT_TOOL_BIN);
  dialog = rig.WaitForWindows(tool->Pid());
  ASSERT_FALSE(dialog.empty()) << tool->Output();

  auto second = rig.StartTool(ORIENT_TOOL_BIN);
  const std::string box = rig.WaitForWindows(second->Pid());
  ASSERT_FALSE(box.empty()) << second->Output();
  rig.KeepShot("orient-second-instance");
  // The "Message" caption is dropped without a window manager; it is not the hardware warning.
  EXPECT_NE("警告", rig.WindowName(box));
  EXPECT_NE("Tavix ET PS Drivers", rig.WindowName(box));
  rig.Keys(box, "Return");
  EXPECT_NE(-1, second->Wait(30000)) << second->Output();

  // The first one still works: OK starts the calibration on the server.
  EXPECT_TRUE(tool->Running());
  rig.Keys(dialog, "Return");
  EXPECT_TRUE(ShowsMarks(rig, 0));
  rig.Touch(static_cast<int>(RawFor(0).x), static_cast<int>(RawFor(0).y), kTargetReports);
  EXPECT_TRUE(ShowsMarks(rig, 1)) << tool->Output();
}

TEST(OrientToolAlone, NoServerShowsTheHardwareWarning) {
  ToolRig rig;
  ASSERT_TRUE(rig.Ok());
  for (const char* lang : {"zh_CN.UTF-8", "en_US.UTF-8"}) {
    auto tool = rig.StartTool(ORIENT_TOOL_BIN, lang);
    const std::string box = rig.WaitForWindows(tool->Pid());
    ASSERT_FALSE(box.empty()) << tool->Output();
    const bool english = std::string(lang) == "en_US.UTF-8";
    rig.KeepShot(english ? "orient-no-server-en" : "orient-no-server");
    EXPECT_EQ(english ? "Warning" : "警告", rig.WindowName(box));
    EXPECT_NE(std::string::npos, tool->Output().find("Failed to make connection to server"));
    rig.Keys(box, "Return");
    EXPECT_NE(-1, tool->Wait(30000));
  }
}

}  // namespace
