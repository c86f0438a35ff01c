// A board pulled and plugged again and again: the daemon must come back each time and keep
// nothing of the boards that are gone (descriptors, memory).
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>

#include "BoardRig.h"

namespace {

int OpenFds(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(path.c_str());
  if (!dir) return -1;
  int n = 0;
  while (struct dirent* e = readdir(dir))
    if (e->d_name[0] != '.') ++n;
  closedir(dir);
  return n;
}

long RssKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      in >> kib;
      return kib;
    }
    in.ignore(4096, '\n');
  }
  return -1;
}

TEST(PlugCycle, HundredReplugsLeaveNothingBehind) {
  BoardRig rig(RigOptions{false, false});
  ASSERT_TRUE(rig.Ok()) << rig.Problem();
  ASSERT_TRUE(rig.StartServer()) << rig.Diagnostics();
  ChildProcess& sim = rig.Sim();
  ChildProcess& server = rig.Server();

  const int kCycles = 100, kWarmUp = 5;
  int fdsAfterWarmUp = 0;
  long rssAfterWarmUp = 0;
  size_t seen = 0;
  for (int i = 0; i < kCycles; ++i) {
    ASSERT_TRUE(sim.SendLine(i % 2 ? "plug serial" : "plug hid"));
    seen = server.WaitFor("type 20", 15000, seen);
    ASSERT_NE(std::string::npos, seen) << "cycle " << i << "\n" << server.Output();
    ASSERT_TRUE(sim.SendLine("unplug"));
    seen = server.WaitFor("CZynBoardApp::DestoryWorkThread", 15000, seen);
    ASSERT_NE(std::string::npos, seen) << "cycle " << i << "\n" << server.Output();
    if (i + 1 == kWarmUp) {
      // The local link closes a while after the removal.
      ASSERT_TRUE(rig.WaitLinkClosed(10000)) << server.Output();
      fdsAfterWarmUp = OpenFds(server.Pid());
      rssAfterWarmUp = RssKiB(server.Pid());
    }
  }
  ASSERT_TRUE(rig.WaitLinkClosed(10000)) << server.Output();
  ASSERT_TRUE(server.Running());
  // The last board's descriptors close as its work thread ends, a moment after the link does on a
  // loaded machine; a descriptor left behind by any replug stays.
  int fds = 0;
  WaitUntil([&] { return (fds = OpenFds(server.Pid())) == fdsAfterWarmUp; }, 10000);
  EXPECT_EQ(fdsAfterWarmUp, fds);
  long growth = RssKiB(server.Pid()) - rssAfterWarmUp;
  EXPECT_LT(growth, 1024) << "RSS grew by " << growth << " KiB over " << kCycles - kWarmUp
                          << " replugs";
  EXPECT_EQ(kCycles, server.Count("type 20"));
  EXPECT_EQ(0, server.Stop());
}

}  // namespace
