// The arrival monitor against the real board-sim: devmon_probe runs the monitor over the
// simulator and prints what the application would do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

struct Removal {
  int fds = -1;
  long rssKiB = -1;
};

Removal ParseRemoval(const std::string& line) {
  Removal r;
  if (sscanf(line.c_str(), "removed fds %d rss %ld", &r.fds, &r.rssKiB) != 2) r.fds = -1;
  return r;
}

class SimIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{BOARD_SIM_PATH, socketPath});
    ASSERT_TRUE(sim->Started());
    ASSERT_EQ(sim->WaitLine("ready"), "ready");
    probe =
        std::make_unique<ChildProcess>(std::vector<std::string>{DEVMON_PROBE_PATH, "--no-pause"},
                                        std::map<std::string, std::string>{{"BOARD_SIM_SOCKET", socketPath}});
    ASSERT_TRUE(probe->Started());
    ASSERT_EQ(probe->WaitLine("started"), "started");
    ASSERT_EQ(sim->WaitLine("connected"), "connected");
  }

  void TearDown() override {
    if (sim) {
      sim->SendLine("quit");
      EXPECT_EQ(sim->Wait(10000), 0);
    }
    if (probe) {
      probe->CloseInput();
      EXPECT_EQ(probe->WaitLine("stopped"), "stopped");
      EXPECT_EQ(probe->Wait(10000), 0);
    }
  }

  TempDir dir;
  std::string socketPath = dir.File("sim.sock");
  std::unique_ptr<ChildProcess> sim;
  std::unique_ptr<ChildProcess> probe;
};

TEST_F(SimIntegration, PlugIdentifyAndUnplug) {
  sim->SendLine("plug hid");
  EXPECT_EQ(probe->WaitLine("type "), "type 20");
  EXPECT_EQ(sim->WaitLine("write "), "write 02 08 CE 00 00 00 00 00 00 00");
  sim->SendLine("unplug");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);

  sim->SendLine("plug serial E5 55");
  EXPECT_EQ(probe->WaitLine("type "), "type 19");
  EXPECT_EQ(sim->WaitLine("write "), "write CE 00 00 00 00 00 00 00");
  sim->SendLine("unplug");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);

  sim->SendLine("plug hid E5 AF");
  EXPECT_EQ(probe->WaitLine("type "), "type 20");
  sim->SendLine("unplug");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
}

TEST_F(SimIntegration, RepeatedPlugCyclesKeepDescriptorsAndMemoryFlat) {
  const int kCycles = 100;
  const int kWarmUp = 10;
  Removal first, last;
  for (int i = 0; i < kCycles; ++i) {
    bool serial = i % 2 == 1;
    sim->SendLine(serial ? "plug serial E5 55" : "plug hid");
    ASSERT_EQ(probe->WaitLine("type "), serial ? "type 19" : "type 20") << "cycle " << i;
    sim->SendLine("unplug");
    Removal r = ParseRemoval(probe->WaitLine("removed "));
    ASSERT_GE(r.fds, 0) << "cycle " << i;
    if (i == kWarmUp - 1) first = r;
    last = r;
  }
  EXPECT_EQ(last.fds, first.fds);
  std::cout << "fds " << first.fds << " -> " << last.fds << ", rss " << first.rssKiB << " -> "
            << last.rssKiB << " KiB\n";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Sanitizer runtimes hold freed memory back on purpose: the resident size says nothing there.
#else
  // Allocator noise stays well below this; a leak per cycle of a device or its buffers does not.
  EXPECT_LT(last.rssKiB - first.rssKiB, 512)
      << "from " << first.rssKiB << " KiB to " << last.rssKiB << " KiB";
#endif
}

}  // namespace

namespace {

TEST(DeviceMonitorStart, UnreachableSimulatorFailsStart) {
  TempDir dir;
  ChildProcess probe({DEVMON_PROBE_PATH}, {{"BOARD_SIM_SOCKET", dir.File("nobody.sock")}});
  EXPECT_EQ(probe.WaitLine("start"), "start failed");
  EXPECT_EQ(probe.Wait(10000), 1);
}

// Without the simulator the monitor runs over libudev (which finds no boards here) and still
// starts, follows events and stops on request.
TEST(DeviceMonitorStart, UdevMonitorStartsAndStops) {
  unsetenv("BOARD_SIM_SOCKET");
  ChildProcess probe({DEVMON_PROBE_PATH});
  ASSERT_EQ(probe.WaitLine("start"), "started");
  probe.CloseInput();
  EXPECT_EQ(probe.WaitLine("stopped"), "stopped");
  EXPECT_EQ(probe.Wait(10000), 0);
  for (const std::string& line : probe.Lines())
    EXPECT_NE(line.compare(0, 5, "type "), 0) << "no board here: " << line;
}

}  // namespace
