// The board on one monitor of two, under Xvfb: two RandR monitors (LEFT and RIGHT, 960 x 1080
// each) on its single 1920 x 1080 output, which RandR also lists as an automatic whole-screen
// monitor. A calibration on the right-hand monitor puts the targets there and the pen's strokes
// land there; moving that monitor moves the mapping; removing it falls back to the whole screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "ScreenShot.h"
#include "ToolRig.h"
#include "XPointer.h"

namespace {

constexpr int kReports = 8 + 10 + 1;  // a touch that completes a target
constexpr int kMonW = 960, kMonH = 1080;

struct Point {
  double x;
  double y;
};

// Target g of nine on a monitor at (left, 0).
Point TargetOn(int left, int g) {
  return {left + (g / 3) * (kMonW * 0.92 / 2) + kMonW * 0.04, (g % 3) * (kMonH * 0.92 / 2) + kMonH * 0.04};
}
Point RawFor(int g) { return {1000.0 + (g / 3) * 5000, 4000.0 + (g % 3) * 6000}; }

bool PointerNear(ToolRig& rig, Point p, double slack = 1.5) {
  const PointerState s = QueryPointer(rig.Display());
  return s.ok && std::abs(s.x - p.x) <= slack && std::abs(s.y - p.y) <= slack;
}

std::string Where(ToolRig& rig) {
  const PointerState s = QueryPointer(rig.Display());
  return std::to_string(s.x) + "," + std::to_string(s.y);
}

void SetMonitor(ToolRig& rig, const std::string& name, int left) {
  rig.OnDisplay("xrandr --delmonitor " + name + " >/dev/null 2>&1; xrandr --setmonitor " + name + " " +
                std::to_string(kMonW) + "/254x" + std::to_string(kMonH) + "/286+" + std::to_string(left) +
                "+0 none");
}

TEST(Monitors, CalibrationOnTheRightMonitorMapsThereAndFollowsIt) {
  ToolRig rig;
  ASSERT_TRUE(rig.Ok());
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();  // holds the display: monitors stay
  SetMonitor(rig, "LEFT", 0);
  SetMonitor(rig, "RIGHT", kMonW);
  ASSERT_NE(std::string::npos, rig.OnDisplay("xrandr --listmonitors").find("RIGHT"));
  ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();
  // Last time the board was on the right-hand monitor: the dialog offers it first.
  ASSERT_TRUE(rig.Tree().Set("Global", "Monitor", "name", "RIGHT"));

  auto tool = rig.StartTool(ORIENT_TOOL_BIN);
  const std::string dialog = rig.WaitForWindows(tool->Pid());
  ASSERT_FALSE(dialog.empty()) << tool->Output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  rig.KeepShot("monitors-choice");
  rig.Keys(dialog, "Return");
  ASSERT_TRUE(WaitUntil([&] { return rig.Tree().Get("Global", "Monitor", "name") == "RIGHT"; }, 30000));
  EXPECT_EQ("960", rig.Tree().Get("Global", "Monitor", "x"));
  EXPECT_EQ("960", rig.Tree().Get("Global", "Monitor", "width"));
  // The first target is red on the right-hand monitor, and nothing is drawn on the left one.
  ASSERT_TRUE(WaitUntil(
      [&] {
        ScreenShot shot(rig.Display());
        const Point t = TargetOn(kMonW, 0);
        return shot.CountNear(static_cast<int>(t.x) - 15, static_cast<int>(t.y) - 15, 30, 30, {214, 45, 45}, 30) > 40;
      },
      30000))
      << tool->Output();
  {
    ScreenShot shot(rig.Display());
    const Point left = TargetOn(0, 0);
    EXPECT_LT(shot.CountNear(static_cast<int>(left.x) - 15, static_cast<int>(left.y) - 15, 30, 30, {214, 45, 45}, 30),
              10);
  }
  rig.KeepShot("monitors-targets-right");
  for (int g = 0; g < 9; ++g) {
    rig.Touch(static_cast<int>(RawFor(g).x), static_cast<int>(RawFor(g).y), kReports);
    ASSERT_TRUE(WaitUntil([&] { return tool->Count("advise fin") == g + 1; }, 30000)) << tool->Output();
  }
  ASSERT_NE(std::string::npos, tool->WaitFor("check: 4 targets", 30000));
  // The server puts the pointer on the last target, on the right-hand monitor.
  ASSERT_TRUE(WaitUntil([&] { return PointerNear(rig, TargetOn(kMonW, 8)); }, 30000)) << Where(rig);
  rig.Keys(rig.WaitForWindows(tool->Pid()), "Escape");
  EXPECT_NE(-1, tool->Wait(30000));

  // The pen's stroke lands on the right-hand monitor.
  rig.Touch(static_cast<int>(RawFor(4).x), static_cast<int>(RawFor(4).y), 3);
  EXPECT_TRUE(WaitUntil([&] { return PointerNear(rig, TargetOn(kMonW, 4)); }, 30000)) << Where(rig);

  // The monitor moves 300 px to the left: so does the mapping, without a restart.
  SetMonitor(rig, "RIGHT", kMonW - 300);
  EXPECT_TRUE(WaitUntil(
      [&] {
        rig.Touch(static_cast<int>(RawFor(4).x), static_cast<int>(RawFor(4).y), 3);
        return PointerNear(rig, TargetOn(kMonW - 300, 4));
      },
      30000))
      << Where(rig);

  // It goes: the whole screen, with a line in the log.
  rig.OnDisplay("xrandr --delmonitor RIGHT");
  EXPECT_TRUE(WaitUntil(
      [&] {
        rig.Touch(static_cast<int>(RawFor(4).x), static_cast<int>(RawFor(4).y), 3);
        return PointerNear(rig, {960, 540});
      },
      30000))
      << Where(rig);
  EXPECT_NE(std::string::npos, rig.Server().Output().find("monitor \"RIGHT\" is gone")) << rig.Server().Output();
}

}  // namespace
