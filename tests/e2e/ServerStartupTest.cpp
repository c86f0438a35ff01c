// board-server start-up as a user meets it: it listens on loopback only, refuses to run twice,
// survives a missing configuration and says clearly when there is no X display.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "InstallTree.h"
#include "ListeningSockets.h"
#include "Sockets.h"
#include "Xvfb.h"

namespace {

std::map<std::string, std::string> ServerEnv(const InstallTree& tree, const Xvfb& x) {
  auto env = tree.Env();
  env["DISPLAY"] = x.Display();
  return env;
}

TEST(ServerStartup, ListensOnLoopbackOnlyAndRefusesASecondInstance) {
  Xvfb x;
  ASSERT_TRUE(x.Ok());
  InstallTree tree;
  int port = FreeTcpPort();
  ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(port)));

  ChildProcess first({BOARD_SERVER_BIN}, ServerEnv(tree, x));
  ASSERT_NE(std::string::npos, first.WaitFor("port " + std::to_string(port), 10000))
      << first.Output();
  std::vector<std::string> listening;
  for (int i = 0; i < 100 && listening.empty(); ++i) {
    usleep(50000);
    listening = TcpListenersOn(port);
  }
  ASSERT_EQ(1u, listening.size()) << first.Output();
  EXPECT_EQ(LoopbackListener(port), listening[0]);

  // A second copy (another user's session, say) shows its box with its caption, says in the log
  // why it ends, and ends by itself, with nobody to press OK.
  auto quiet = ServerEnv(tree, x);
  quiet["BOARD_TRACE"] = "";
  ChildProcess second({BOARD_SERVER_BIN}, quiet);
  ASSERT_NE(std::string::npos, second.WaitFor("another board-server runs already", 10000)) << second.Output();
  ChildProcess find({"sh", "-c", "timeout 20 xdotool search --sync --onlyvisible --name '^Message$'"},
                    {{"DISPLAY", x.Display()}});
  EXPECT_EQ(0, find.Wait(30000)) << "no box captioned \"Message\": " << find.Output();
  const auto shown = std::chrono::steady_clock::now();
  // 15 s of box, and time for a loaded machine to end the process.
  int rc = second.Wait(40000);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - shown).count();
  EXPECT_EQ(255, rc) << second.Output();
  EXPECT_GE(seconds, 10) << "the box closed before its time";
  // Debug traces are off by default; when asked for, they are log lines with a time stamp.
  EXPECT_EQ(std::string::npos, second.Output().find("language ")) << second.Output();
  bool traced = false;
  for (const std::string& line : first.Lines()) {
    if (line.find("language ") == std::string::npos) continue;
    traced = true;
    EXPECT_TRUE(line.size() > 20 && line[4] == '-' && line[13] == ':') << "no time stamp: " << line;
  }
  EXPECT_TRUE(traced) << first.Output();

  // The first one is untouched: still running, still the only listener.
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(1u, TcpListenersOn(port).size());
  EXPECT_EQ(0, first.Stop());
}

// An X server that resets when its last client leaves: the daemon's own display check must not
// leave it resetting just as the toolkit connects ("Unable to initialize GTK+"). Each start
// meets a server that has just reset, as the previous daemon was its only client.
TEST(ServerStartup, StartsOnAServerThatResetsWhenIdle) {
  Xvfb x(1024, 768, true);
  ASSERT_TRUE(x.Ok());
  InstallTree tree;
  int port = FreeTcpPort();
  ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(port)));
  for (int start = 0; start < 10; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ChildProcess server({BOARD_SERVER_BIN}, ServerEnv(tree, x));
    const bool up = server.WaitFor("port " + std::to_string(port), 10000) != std::string::npos;
    const std::string out = server.Output();
    EXPECT_EQ(std::string::npos, out.find("Unable to initialize GTK")) << out;
    ASSERT_TRUE(up) << out;
  }
}

TEST(ServerStartup, MissingConfigurationRunsOnDefaults) {
  Xvfb x;
  ASSERT_TRUE(x.Ok());
  InstallTree tree;
  ASSERT_EQ(0, unlink(tree.ConfigPath().c_str()));
  ChildProcess server({BOARD_SERVER_BIN}, ServerEnv(tree, x));
  // About three seconds of retries, then the default port.
  EXPECT_NE(std::string::npos, server.WaitFor("port 4869", 15000)) << server.Output();
  EXPECT_NE(std::string::npos, server.WaitFor("config.xml", 1000)) << server.Output();
  usleep(300000);
  EXPECT_TRUE(server.Running()) << server.Output();
  EXPECT_EQ(0, server.Stop());
}

TEST(ServerStartup, NoDisplayGivesOneClearLine) {
  InstallTree tree;
  auto env = tree.Env();
  env["DISPLAY"] = ":59999";
  ChildProcess server({BOARD_SERVER_BIN}, env);
  int rc = server.Wait(10000);
  EXPECT_EQ(1, rc);
  std::string out = server.Output();
  EXPECT_NE(std::string::npos, out.find("cannot open the X display")) << out;
  EXPECT_EQ(1, server.Count("\n")) << out;
}

}  // namespace
