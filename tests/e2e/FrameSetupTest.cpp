// frame-setup against the real board-server with a simulated IR touch frame: the window shows the
// sizes the frame measures as bars under the thresholds in force, the guided measurement proposes
// new thresholds, and after saving the daemon classifies touches with them. With a pen board it
// says there is nothing to set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "IrFrameReports.h"
#include "PenReports.h"
#include "ScreenShot.h"
#include "ToolRig.h"

namespace {

const char* const kSection = "ZynBoardWorkIR";
const std::string kDataDir = std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data";
const Rgb kBar{40, 90, 200}, kPenLine{0, 160, 0}, kPalmLine{220, 0, 0};

// Where a colour appears in the screenshot: rows from top to bottom, or -1.
struct Rows {
  int first = -1, last = -1;
  int count = 0;
};
Rows FindColour(const ScreenShot& shot, Rgb colour) {
  Rows rows;
  for (int y = 0; y < shot.Height(); ++y) {
    const int n = shot.CountNear(0, y, shot.Width(), 1, colour, 8);
    if (n == 0) continue;
    if (rows.first < 0) rows.first = y;
    rows.last = y;
    rows.count += n;
  }
  return rows;
}

// What the chart shows: the bars and the two threshold lines.
struct Chart {
  Rows bars, pen, palm;
  int width = 0;
  bool Drawn() const { return bars.count > 0 && pen.first >= 0 && palm.first >= 0; }
};
Chart ReadChart(const std::string& display) {
  ScreenShot shot(display);
  return {FindColour(shot, kBar), FindColour(shot, kPenLine), FindColour(shot, kPalmLine), shot.Width()};
}

// The chart once `shows` holds for it (the tool repaints after the sizes arrive), or the last one
// read when the deadline passes.
template <typename F>
Chart WaitForChart(const std::string& display, F shows, int timeoutMs = 10000) {
  Chart chart;
  WaitUntil([&] {
    chart = ReadChart(display);
    return chart.Drawn() && shows(chart);
  }, timeoutMs);
  return chart;
}

class FrameSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Ok());
    // Pen at or below 50 / 5 = 10 units, palm above 300 / 5 = 60, gestures on.
    ASSERT_TRUE(rig.Tree().Set(kSection, "DriverSet", "VALUE1_T", "50"));
    ASSERT_TRUE(rig.Tree().Set(kSection, "DriverSet", "VALUE2_T", "300"));
    ASSERT_TRUE(rig.Tree().Set(kSection, "DriverSet", "GESTURE_T", "1"));
    rig.SetServerEnv("BOARD_DRIVER_BOARDS", kDataDir + "/touch-ir.xml");
    ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  }

  void PlugFrame() {
    rig.Send("forget");
    for (const std::string& rule : irframe::ModelRules(kDataDir, 20)) rig.Send(rule);
    rig.Send("plug hid 1314:2007");
    ASSERT_TRUE(rig.Whiteboard().WaitFor("#Zyn@Connect@StyleIRG", 30000)) << rig.Server().Output();
    ASSERT_TRUE(WaitUntil([&] { return rig.Tree().Get("Global", "CurrentRun", "TYPE") == kSection; }, 30000));
  }

  void StartTool() {
    tool = rig.StartTool(FRAME_SETUP_BIN);
    window = rig.WaitForWindows(tool->Pid());
    ASSERT_FALSE(window.empty()) << tool->Output();
  }

  // One touch of `reports` reports of this size, then the lift.
  void Touch(int size, int reports = 1) {
    for (int i = 0; i < reports; ++i) rig.Send(penreport::ReportLine(irframe::Sized(size)));
    rig.Send(penreport::ReportLine(irframe::Lift()));
  }

  std::string Diagnostics() { return tool->Output() + "\n--- server ---\n" + rig.Server().Output(); }

  ToolRig rig;
  std::unique_ptr<ChildProcess> tool;
  std::string window;
};

TEST_F(FrameSetup, ShowsLiveSizesAndSavesThresholdsTheDaemonUses) {
  PlugFrame();
  StartTool();
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("StartAdvise data", 20000)) << Diagnostics();
  for (int i = 1; i <= 3; ++i) {
    Touch(40);
    ASSERT_TRUE(WaitUntil([&] { return tool->Count("frame-setup: size 40") == i; }, 10000)) << Diagnostics();
  }
  // Heights above the bars' lowest row: palm line 60, bar 40, pen 10.
  auto height = [](const Chart& c, int row) { return (c.bars.last - row) / ((c.bars.last - (c.pen.first + 1)) / 10.0); };
  const Chart live = WaitForChart(rig.Display(), [&](const Chart& c) {
    return std::abs(height(c, c.bars.first) - 40) <= 2.5 && std::abs(height(c, c.palm.first + 1) - 60) <= 2.5;
  });
  rig.KeepShot("frame-setup-live");
  ASSERT_GT(live.bars.count, 0) << "no bars";
  ASSERT_GE(live.pen.first, 0) << "no pen threshold line";
  ASSERT_GE(live.palm.first, 0) << "no palm threshold line";
  EXPECT_NEAR(height(live, live.bars.first), 40, 2.5) << live.bars.last << " " << live.bars.first << " " << live.pen.first;
  EXPECT_NEAR(height(live, live.palm.first + 1), 60, 2.5) << live.palm.first;
  // Three bars of one slot each (24 slots across the chart).
  EXPECT_LT(live.bars.count, live.width * (live.bars.last - live.bars.first));

  // The guided measurement: Measure has the keyboard first.
  rig.Keys(window, "space");
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("StartAdvise auto1", 10000)) << Diagnostics();
  rig.KeepShot("frame-setup-pen");
  Touch(4, 31);
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("StartAdvise auto2", 10000)) << Diagnostics();
  Touch(12, 31);
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("StartAdvise auto3", 10000)) << Diagnostics();
  const size_t before = tool->Output().size();
  Touch(40, 31);
  ASSERT_NE(std::string::npos, tool->WaitFor("frame-setup: size 40", 10000, before)) << Diagnostics();
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("StartAdvise auto0", 10000)) << Diagnostics();
  EXPECT_NE(std::string::npos, tool->Output().find("frame-setup: size 4\n")) << Diagnostics();
  EXPECT_NE(std::string::npos, tool->Output().find("frame-setup: size 12\n")) << Diagnostics();
  // The proposed thresholds are drawn: pen 5*(4+12)/2 = 40 -> 8 units, palm 5*(12+40)/2 = 130 -> 26.
  auto ratio = [](const Chart& c) {
    return static_cast<double>(c.bars.last - c.palm.first) / (c.bars.last - c.pen.first);
  };
  const Chart measured = WaitForChart(rig.Display(), [&](const Chart& c) { return std::abs(ratio(c) - 26.0 / 8.0) <= 0.3; });
  rig.KeepShot("frame-setup-measured");
  ASSERT_GE(measured.pen.first, 0);
  ASSERT_GE(measured.palm.first, 0);
  EXPECT_NEAR(ratio(measured), 26.0 / 8.0, 0.3);
  // Save (the next button).
  rig.Keys(window, "Tab space");
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("VALUE1=40 VALUE2=130", 10000)) << Diagnostics();
  EXPECT_EQ("40", rig.Tree().Get(kSection, "DriverSet", "VALUE1_T"));
  EXPECT_EQ("130", rig.Tree().Get(kSection, "DriverSet", "VALUE2_T"));

  // Closing the tool ends the size reports; the daemon classifies with the new thresholds: a
  // size of 30 (150) was a finger under the old ones (300) and is a palm now.
  tool->Stop();
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("client disconnected", 10000)) << Diagnostics();
  Touch(30, 2);
  EXPECT_TRUE(rig.Whiteboard().WaitFor("earh", 10000)) << rig.Server().Output();
  Touch(9, 2);  // 45: a pen under the old threshold (50), a finger now
  EXPECT_TRUE(rig.Whiteboard().WaitFor("moue", 10000)) << rig.Server().Output();
}

TEST_F(FrameSetup, SaysSoWhenTheBoardIsNoTouchFrame) {
  ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();
  StartTool();
  ASSERT_NE(std::string::npos, tool->WaitFor("nothing to set", 10000)) << tool->Output();
  usleep(300000);
  rig.KeepShot("frame-setup-pen-board");
  ScreenShot shot(rig.Display());
  EXPECT_EQ(0, FindColour(shot, kBar).count) << "a chart for a board without sizes";
  // No measuring request reached the daemon.
  EXPECT_EQ(std::string::npos, rig.Server().Output().find("StartAdvise data"));
}

}  // namespace
