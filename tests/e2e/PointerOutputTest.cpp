// Which pointer output board-server takes, as a user meets it.
// - In a Wayland session without any X server (a headless compositor, weston's headless backend,
//   stands in for the desktop) the daemon must start, say that it uses uinput, take the layout
//   from the toolkit's monitor list and give the board a pointer device over it.
// - Where uinput is wanted but cannot be opened, one log line says why and what to do, and XTest
//   moves the X pointer instead.
// The kernel's uinput is the simulated one (BOARD_UINPUT_TWIN); the tests read its record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EtpdReport.h"
#include "InstallTree.h"
#include "PointerLog.h"
#include "Sockets.h"
#include "StrokeModel.h"
#include "TempDir.h"
#include "UinputRecord.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

constexpr int kWidth = 1280;  // the compositor's one output
constexpr int kHeight = 800;
const char kSocket[] = "board-test-wayland";

std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

bool WaitForFile(const std::string& path, int timeoutMs) {
  struct stat st;
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (stat(path.c_str(), &st) == 0) return true;
    usleep(20000);
  }
  return false;
}

// The targets of a 4-point calibration along a side, as the daemon lays them out.
int Target(int side, int i) { return static_cast<int>(side * 0.92 * i + side * 0.04); }

TEST(WaylandSession, DaemonStartsWithoutXAndGivesTheBoardAUinputPointer) {
  const std::string weston = FindProgram("weston");
  if (weston.empty()) GTEST_SKIP() << "weston is not installed (scripts/install-deps.sh installs it)";
  TempDir runtime;  // XDG_RUNTIME_DIR: the compositor's socket, mode 0700
  ChildProcess compositor({weston, "--backend=headless-backend.so", std::string("--socket=") + kSocket,
                           "--width=" + std::to_string(kWidth), "--height=" + std::to_string(kHeight),
                           "--idle-time=0", "--no-config"},
                          {{"XDG_RUNTIME_DIR", runtime.Path()}});
  ASSERT_TRUE(WaitForFile(runtime.File(kSocket), 15000)) << compositor.Output();

  InstallTree tree;
  ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(FreeTcpPort())));
  // Board corners 2000/14000 (x) and 3000/13000 (y) under the outer targets.
  const char* dots[4] = {"(2000.000000,3000.000000)", "(2000.000000,13000.000000)",
                         "(14000.000000,3000.000000)", "(14000.000000,13000.000000)"};
  ASSERT_TRUE(tree.Set("ZynBoardWorkETPD", "coordinate", "dotNum", "4"));
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(tree.Set("ZynBoardWorkETPD", "coordinate", "dot" + std::to_string(i), dots[i]));

  const std::string simSocket = tree.Home() + "/board.sock";
  const std::string record = tree.Home() + "/uinput.record";
  ChildProcess sim({BOARD_SIM_BIN, simSocket});
  ASSERT_NE(std::string::npos, sim.WaitFor("ready\n", 10000)) << sim.Output();
  auto env = tree.Env();
  env["DISPLAY"] = "";  // no X server at all
  env["WAYLAND_DISPLAY"] = kSocket;
  env["XDG_RUNTIME_DIR"] = runtime.Path();
  env["BOARD_SIM_SOCKET"] = simSocket;
  env["BOARD_UINPUT_TWIN"] = record;  // no BOARD_OUTPUT: the choice is the daemon's own
  ChildProcess server({BOARD_SERVER_BIN}, env);
  ASSERT_NE(std::string::npos, server.WaitFor("pointer output: uinput (Wayland session)", 15000))
      << server.Output();
  ASSERT_NE(std::string::npos, sim.WaitFor("connected\n", 15000)) << server.Output();

  auto pointer = PointerLog::FromUinputRecord(record);
  ASSERT_TRUE(sim.SendLine("plug hid"));
  ASSERT_NE(std::string::npos, server.WaitFor("uinput: created", 15000)) << server.Output();
  const UinputRecord made = ReadUinputRecord(pointer->Output());
  ASSERT_EQ(1u, made.devices.size()) << pointer->Output();
  EXPECT_NE(std::string::npos, made.devices[0].find("vendor=1314 product=1001 abs=0:0..1279 abs=1:0..799"))
      << made.devices[0];

  struct Touch {
    int rawX, rawY;
    int x, y;
  } touches[] = {{2000, 3000, Target(kWidth, 0), Target(kHeight, 0)},
                 {14000, 13000, Target(kWidth, 1), Target(kHeight, 1)}};
  // The default settings: the stroke filter draws the stroke.
  StrokeModel model(rig::Smoothing::kNone);
  for (const Touch& t : touches) {
    ASSERT_TRUE(sim.SendLine(etpd::SimLine(etpd::Report(etpd::kPen1, etpd::kTouch, t.rawX, t.rawY))));
    const rig::Pixel want = model.Next({t.x, t.y});
    EXPECT_GE(pointer->WaitMotionTo(want.x, want.y, 5000), 0) << want.x << "," << want.y << "\n" << pointer->Output();
  }
  ASSERT_TRUE(sim.SendLine(etpd::SimLine(etpd::Report(etpd::kPen1, etpd::kUp, 14000, 13000))));
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000), 0) << pointer->Output();
  EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1));

  ASSERT_TRUE(sim.SendLine("unplug"));
  ASSERT_NE(std::string::npos, server.WaitFor("uinput: removed", 15000)) << server.Output();
  const UinputRecord after = ReadUinputRecord(pointer->Output());
  EXPECT_EQ(1, after.destroyed);
  EXPECT_TRUE(after.problems.empty()) << after.problems.front();
  EXPECT_TRUE(server.Running()) << server.Output();
}

// /dev/uinput that does not open (here: the simulated device's record cannot be created, which
// the daemon meets exactly as a missing module): XTest takes over, and the log says so once.
TEST(UinputFallback, UnopenableUinputFallsBackToXTestWithOneClearLine) {
  Xvfb x(1920, 1080);
  ASSERT_TRUE(x.Ok());
  PointerLog xPointer(x.Display());
  ASSERT_TRUE(xPointer.Ok()) << xPointer.Output();
  InstallTree tree;
  ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(FreeTcpPort())));
  const std::string simSocket = tree.Home() + "/board.sock";
  ChildProcess sim({BOARD_SIM_BIN, simSocket});
  ASSERT_NE(std::string::npos, sim.WaitFor("ready\n", 10000)) << sim.Output();
  auto env = tree.Env();
  env["DISPLAY"] = x.Display();
  env["BOARD_SIM_SOCKET"] = simSocket;
  env["BOARD_OUTPUT"] = "uinput";
  env["BOARD_UINPUT_TWIN"] = tree.Home() + "/no-such-folder/uinput.record";
  ChildProcess server({BOARD_SERVER_BIN}, env);
  ASSERT_NE(std::string::npos, server.WaitFor("pointer output: xtest", 15000)) << server.Output();
  EXPECT_EQ(1, server.Count("cannot open /dev/uinput")) << server.Output();
  EXPECT_EQ(1, server.Count("modprobe uinput")) << server.Output();
  ASSERT_NE(std::string::npos, sim.WaitFor("connected\n", 15000)) << server.Output();

  ASSERT_TRUE(sim.SendLine("plug hid"));
  ASSERT_NE(std::string::npos, server.WaitFor("OnSend:#Zyn@IsStart", 15000)) << server.Output();
  const size_t mark = xPointer.Mark();
  ASSERT_TRUE(sim.SendLine(etpd::SimLine(etpd::Report(etpd::kPen1, etpd::kTouch, 8000, 8000))));
  ASSERT_TRUE(sim.SendLine(etpd::SimLine(etpd::Report(etpd::kPen1, etpd::kUp, 8000, 8000))));
  EXPECT_GE(xPointer.WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << xPointer.Describe(mark)
                                                                            << server.Output();
  EXPECT_EQ(1, xPointer.Count(PointerEvent::kPress, 1, mark));
  EXPECT_EQ(0, server.Count("uinput: created")) << server.Output();
}

}  // namespace
