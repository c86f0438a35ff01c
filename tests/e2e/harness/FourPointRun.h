// A 4-point calibration over the control channel, as orient-tool runs it ("4 off err": it knows
// the refused-touch and failed-save advises), played on a board through the test's callbacks, and
// what it must show: every target taken with no "off", the record stored with the board's style
// code and in force after the last "fin", and touches between the targets where the linear map
// through the stored points puts them (within 2 px).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BoardFamily.h"
#include "ChildProcess.h"
#include "InstallTree.h"
#include "PointerLog.h"

namespace fourpoint {

struct Raw {
  double x, y;
};

struct Run {
  int port = 0;
  InstallTree* tree = nullptr;
  PointerLog* pointer = nullptr;
  std::string section;   // the style's configuration section
  int styleCode = -1;    // what the record must name
  int width = 0, height = 0;
  Raw targets[4];        // raw positions of the targets, column-major
  std::vector<Raw> between;
  // A touch long enough to complete a target, then the lift.
  std::function<void(Raw)> hold;
  // A touch of one report and its lift, in normal mode: its first motion is the converted point.
  std::function<void(Raw)> tap;
  std::function<std::string()> diagnostics;
};

// A run on a board of this family, its callbacks still to set.
inline Run On(const rig::BoardFamily& family, int port, InstallTree& tree, PointerLog& pointer) {
  Run run;
  run.port = port;
  run.tree = &tree;
  run.pointer = &pointer;
  run.section = family.Section();
  run.styleCode = family.styleCode;
  run.width = rig::kWidth;
  run.height = rig::kHeight;
  return run;
}

inline int Target(int side, int i, int n) { return static_cast<int>(side * 0.92 / (n - 1) * i + side * 0.04); }

inline bool ParsePair(const std::string& text, Raw& out) {
  return std::sscanf(text.c_str(), "(%lf,%lf)", &out.x, &out.y) == 2;
}

// Where the linear map through a rectangle of stored points puts a raw point.
inline void Linear(const Raw dots[4], Raw r, int width, int height, double& px, double& py) {
  const double x0 = Target(width, 0, 2), x1 = Target(width, 1, 2);
  const double y0 = Target(height, 0, 2), y1 = Target(height, 1, 2);
  px = x0 + (r.x - dots[0].x) * (x1 - x0) / (dots[2].x - dots[0].x);
  py = y0 + (r.y - dots[0].y) * (y1 - y0) / (dots[1].y - dots[0].y);
}

inline void RunAndCheck(const Run& run) {
  const std::string item = "4 off err";
  ChildProcess tool({IPC_PROBE_BIN, std::to_string(run.port), "Orient", item});
  ASSERT_NE(std::string::npos, tool.WaitFor("start 1\n", 10000)) << tool.Output() << run.diagnostics();
  const std::string fin = "data " + item + " fin\n", off = "data " + item + " off\n";
  size_t seen = 0;
  size_t finished = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == 3) finished = run.pointer->Mark();
    run.hold(run.targets[i]);
    seen = tool.WaitFor(fin, 10000, seen);
    ASSERT_NE(std::string::npos, seen) << "target " << i << "\n" << tool.Output() << run.diagnostics();
  }
  EXPECT_EQ(0, tool.Count(off)) << tool.Output();
  EXPECT_EQ(4, tool.Count(fin)) << tool.Output();
  // The run ends with the pointer moved to the pen; reports after it are the board's again.
  ASSERT_GE(run.pointer->WaitFor([](const PointerEvent& e) { return e.kind == PointerEvent::kMotion; }, 10000,
                                 finished),
            0)
      << run.diagnostics();
  tool.Stop();
  ASSERT_EQ("4", run.tree->Get(run.section, "coordinate", "dotNum"));
  EXPECT_EQ(std::to_string(run.styleCode), run.tree->Get(run.section, "coordinate", "style"));
  Raw dots[4];
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(ParsePair(run.tree->Get(run.section, "coordinate", "dot" + std::to_string(i)), dots[i])) << i;
  for (const Raw& r : run.between) {
    const size_t mark = run.pointer->Mark();
    run.tap(r);
    ASSERT_GE(run.pointer->WaitButton(PointerEvent::kRelease, 1, 10000, mark), 0) << run.diagnostics();
    const std::vector<PointerEvent> events = run.pointer->Events();
    ASSERT_EQ(PointerEvent::kMotion, events[mark].kind) << run.diagnostics();
    double px = 0, py = 0;
    Linear(dots, r, run.width, run.height, px, py);
    EXPECT_LE(std::fabs(events[mark].x - px), 2.0) << "raw (" << r.x << ", " << r.y << ") want x " << px;
    EXPECT_LE(std::fabs(events[mark].y - py), 2.0) << "raw (" << r.x << ", " << r.y << ") want y " << py;
  }
}

}  // namespace fourpoint
