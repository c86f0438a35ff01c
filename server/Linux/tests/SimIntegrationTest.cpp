// The arrival monitor against the real board-sim: devmon_probe runs the monitor over the
// simulator and prints what the application would do.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::map<std::string, std::string> env = probeEnv;
    env["BOARD_SIM_SOCKET"] = socketPath;
    probe = std::make_unique<ChildProcess>(
        std::vector<std::string>{DEVMON_PROBE_PATH, "--no-pause"}, env);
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
  std::map<std::string, std::string> probeEnv;  // extra environment of the monitor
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

// Boards that only an extra catalogue names: a HID board with other ids and a camera board.
class SimCatalogIntegration : public SimIntegration {
 protected:
  SimCatalogIntegration() {
    dir.Write("boards.xml", R"(<boards>
  <board vendor="4242" product="00A1" kind="hid" style="24" name="Other pen board"/>
  <board vendor="1BCF" product="2C99" kind="camera" style="14" camera="HD Board Cam"/>
</boards>)");
    probeEnv["BOARD_DRIVER_BOARDS"] = dir.File("boards.xml");
    // A quicker camera start-up than the installed 80 frames.
    mkdir(dir.File("Config").c_str(), 0755);
    dir.Write("Config/config.xml", R"(<?xml version="1.0"?>
<config><ZynBoardWorkLT><CAMERSET ExpCount="30"/></ZynBoardWorkLT></config>)");
    probeEnv["PROBE_DIR"] = dir.Path();
  }

  // The first track of a report, and the camera pixel the spot was shown at.
  struct SpotReport {
    int spotX = 0;
    int x = 0, y = 0, status = 0;
  };

  // The start-up frames learn the background, so a spot shown during them is never reported, and
  // how long they take depends on the machine. Spots at new places along row y, from x0 on, until
  // one is reported; false if none was or the report lacks a field.
  bool FirstSpot(int x0, int y, SpotReport& r) {
    for (int i = 0; i < 12; ++i) {
      r.spotX = x0 + 12 * i;
      sim->Send("spot " + std::to_string(r.spotX) + " " + std::to_string(y) + "\n");
      const std::string line = probe->WaitLine("report ", 1000);
      int unused = 0;
      if (!line.empty())
        return sscanf(line.c_str(), "report %d %d %d %d %d %d", &r.x, &r.y, &r.status, &unused,
                      &unused, &unused) == 6;
      sim->Send("dark\nwait 200\n");
    }
    return false;
  }
};

TEST_F(SimCatalogIntegration, BoardWithOtherIdsIsTakenAndTheShippedOnesStill) {
  sim->Send("plug hid 4242:00A1 E5 55\n");
  EXPECT_EQ(probe->WaitLine("type "), "type 19");
  sim->Send("unplug\n");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
  sim->Send("plug hid 4242:00A2\n");  // in no catalogue
  sim->Send("unplug\nplug serial\n");
  EXPECT_EQ(probe->WaitLine("type "), "type 20");
  sim->Send("unplug\n");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
}

// A camera is taken from its video device, and only when its USB device reports the product name
// of its entry; the camera board then opens the simulated camera and reports touches and keys.
TEST_F(SimCatalogIntegration, CameraIsMatchedByItsVideoDeviceAndProductName) {
  sim->Send("plug camera 1BCF:2C99\n");  // reports "USB 2.0 Camera": not this entry's camera
  sim->Send("unplug\n");
  sim->Send("plug camera 1BCF:2C99 HD Board Cam\n");
  EXPECT_EQ(probe->WaitLine("type "), "type 14");
  int taken = 0;
  for (const std::string& seen : probe->Lines()) taken += seen.find("###########pDev") != std::string::npos;
  EXPECT_EQ(taken, 1) << "the camera with the other product name was taken too";
  sim->Send("unplug\n");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
}

// After the start-up frames (30 here, from the probe's configuration) a spot becomes reports in
// tenths of a camera pixel, its end a status 2, a blink code a key report; a camera that stops
// delivering frames is reported gone and comes back by itself, and a replug brings it back too.
TEST_F(SimCatalogIntegration, CameraBoardReportsSpotsKeysAndSurvivesAStall) {
  sim->Send("plug camera 1BCF:2C99 HD Board Cam\n");
  ASSERT_EQ(probe->WaitLine("type "), "type 14");
  SpotReport r;
  ASSERT_TRUE(FirstSpot(40, 80, r)) << "no spot was ever reported";
  // Three frames at least: a shorter touch would join the key code's first run below.
  for (int frame = 1; frame < 3; ++frame) EXPECT_NE(probe->WaitLine("report ", 2000), "");
  sim->Send("dark\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NEAR(r.x, 10 * r.spotX, 3);
  EXPECT_NEAR(r.y, 800, 3);
  std::string line, ended;
  while (ended.empty() && !(line = probe->WaitLine("report ", 3000)).empty())
    if (line.find(" 2 ", 7) != std::string::npos) ended = line;
  EXPECT_FALSE(ended.empty()) << "the touch ended";
  sim->Send("key back 50 60\n");
  // The code spans 37 frames, and the camera makes frames no faster than the daemon takes them:
  // over a second at full rate, several under a sanitizer on a busy machine.
  EXPECT_EQ(probe->WaitLine("report 0 0 9 0 0 9", 15000), "report 0 0 9 0 0 9");

  sim->Send("stall 1500\n");
  EXPECT_EQ(probe->WaitLine("link ", 3000), "link gone") << "a stalled camera is reported gone";
  EXPECT_EQ(probe->WaitLine("link ", 6000), "link present") << "the stream is reopened by itself";
  ASSERT_TRUE(FirstSpot(40, 120, r)) << "no spot after the stall";
  EXPECT_EQ(r.status, 1);
  EXPECT_NEAR(r.y, 1200, 3);
  sim->Send("dark\nunplug\n");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
  sim->Send("plug camera 1BCF:2C99 HD Board Cam\n");
  ASSERT_EQ(probe->WaitLine("type "), "type 14");
  ASSERT_TRUE(FirstSpot(40, 100, r)) << "no spot after the replug";
  EXPECT_NEAR(r.x, 10 * r.spotX, 3);
  EXPECT_NEAR(r.y, 1000, 3);
  sim->Send("unplug\n");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
}

// A camera viewer takes the camera (the board is released as if unplugged) and gives it back
// (the video devices are scanned again): the camera board works again.
TEST_F(SimCatalogIntegration, ACameraReleasedForAViewerIsFoundAgain) {
  sim->Send("plug camera 1BCF:2C99 HD Board Cam\n");
  ASSERT_EQ(probe->WaitLine("type "), "type 14");
  probe->SendLine("release");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
  probe->SendLine("rescan");
  ASSERT_EQ(probe->WaitLine("type ", 5000), "type 14");
  SpotReport r;
  ASSERT_TRUE(FirstSpot(30, 40, r)) << "no spot after the camera came back";
  EXPECT_EQ(r.status, 1);
  EXPECT_NEAR(r.x, 10 * r.spotX, 3);
  sim->Send("unplug\n");
  EXPECT_GE(ParseRemoval(probe->WaitLine("removed ")).fds, 0);
}

// The server's side of board-sim's socket, played by the test.
class SimSocketClient {
 public:
  explicit SimSocketClient(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    m_nFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(m_nFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(m_nFd);
      m_nFd = -1;
    }
  }
  ~SimSocketClient() {
    if (m_nFd >= 0) close(m_nFd);
  }
  bool Ok() const { return m_nFd >= 0; }
  bool Send(const std::string& line) {
    std::string text = line + "\n";
    return write(m_nFd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // The next line starting with prefix; empty after timeoutMs.
  std::string WaitLine(const std::string& prefix, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t end;
      while ((end = m_Buffer.find('\n')) != std::string::npos) {
        std::string line = m_Buffer.substr(0, end);
        m_Buffer.erase(0, end + 1);
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{m_nFd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[4096];
      ssize_t n = read(m_nFd, chunk, sizeof chunk);
      if (n <= 0) return "";
      m_Buffer.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int m_nFd = -1;
  std::string m_Buffer;
};

// board-sim by itself, with the test as the server: reply rules, raw reports, board ids and
// script errors.
class BoardSimScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // Standard error joins standard output, so that the script's error lines can be read too.
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/bin/sh", "-c", std::string("exec \"") + BOARD_SIM_PATH + "\" \"$0\" 2>&1", socketPath});
    ASSERT_EQ(sim->WaitLine("ready"), "ready");
    server = std::make_unique<SimSocketClient>(socketPath);
    ASSERT_TRUE(server->Ok());
    ASSERT_EQ(server->WaitLine("hello"), "hello board-sim 1");
    ASSERT_EQ(sim->WaitLine("connected"), "connected");
  }
  void TearDown() override {
    if (sim) {
      sim->Send("quit\n");
      EXPECT_EQ(sim->Wait(10000), 0);
    }
  }

  TempDir dir;
  std::string socketPath = dir.File("sim.sock");
  std::unique_ptr<ChildProcess> sim;
  std::unique_ptr<SimSocketClient> server;
};

TEST_F(BoardSimScript, ReplyRulesAnswerWritesInOrderUntilForgotten) {
  sim->Send("plug hid 4242:00A1\n"
            "when 02 08 D1 send 11 22\n"
            "when 02 08 send raw 05 01 02\n"
            "when 7F send 99\n");
  std::string event = server->WaitLine("event ");
  EXPECT_NE(event.find("idVendor=4242"), std::string::npos) << event;
  EXPECT_NE(event.find("idProduct=00a1"), std::string::npos) << event;
  server->WaitLine("event ");  // the interface
  // Let the rules be read before the write comes.
  sim->Send("raw 03 AA\n");
  EXPECT_EQ(server->WaitLine("input "), "input 1 03 AA");

  server->Send("write 1 02 08 D1 00 00");
  EXPECT_EQ(sim->WaitLine("write "), "write 02 08 D1 00 00");
  // Both matching rules fire, in the order they were given; the third does not match.
  EXPECT_EQ(server->WaitLine("input "), "input 1 02 02 11 22");
  EXPECT_EQ(server->WaitLine("input "), "input 1 05 01 02");
  server->Send("write 1 02 08 E0");
  EXPECT_EQ(sim->WaitLine("write "), "write 02 08 E0");
  EXPECT_EQ(server->WaitLine("input "), "input 1 05 01 02");

  sim->Send("forget\nraw 01\n");
  EXPECT_EQ(server->WaitLine("input "), "input 1 01");
  server->Send("write 1 02 08 D1 00 00");
  EXPECT_EQ(sim->WaitLine("write "), "write 02 08 D1 00 00");
  EXPECT_EQ(server->WaitLine("input ", 500), "") << "forgotten rules still answer";
}

TEST_F(BoardSimScript, BadLinesGiveOneErrorAndTheScriptGoesOn) {
  std::string longRaw = "raw";
  for (int i = 0; i < 65; ++i) longRaw += " 00";
  sim->Send("jump 3\n" + longRaw + "\nplug hid\n");
  EXPECT_EQ(sim->WaitLine("board-sim: "), "board-sim: unknown command jump: jump 3");
  EXPECT_EQ(sim->WaitLine("board-sim: ").rfind("board-sim: usage: raw HEX HEX ... (1 to 64 bytes", 0), 0u);
  server->WaitLine("event ");
  sim->Send("report 81 01\n");
  EXPECT_EQ(server->WaitLine("input "), "input 1 02 02 81 01");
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
