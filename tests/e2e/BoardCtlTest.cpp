// board-ctl against the real board-server with a simulated ETPD board: the status shows the board
// and its calibration, the catalogue is the daemon's own, the live view shows a stroke, and the
// exit status tells a stopped daemon and a missing board apart. board-ctl needs no display.
#include <gtest/gtest.h>

#include <signal.h>

#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRig.h"

namespace {

const char* const kStyle = "ZynBoardWorkETPD";

// board-ctl's text output: "key   value" lines.
std::map<std::string, std::string> Fields(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t gap = line.find("  ");
    if (gap == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', gap);
    out[line.substr(0, gap)] = value == std::string::npos ? "" : line.substr(value);
  }
  return out;
}

class BoardCtl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Ok()); }

  // board-ctl with the rig's install folder and no display.
  std::unique_ptr<ChildProcess> Ctl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BOARD_CTL_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = rig.Tree().Env();
    env["DISPLAY"] = "";
    return std::make_unique<ChildProcess>(argv, env);
  }
  // Runs board-ctl to its end: exit status and output.
  int Run(const std::vector<std::string>& args, std::string& output) {
    auto ctl = Ctl(args);
    const int status = ctl->Wait(20000);
    output = ctl->FinalOutput();
    return status;
  }

  ToolRig rig;
};

TEST_F(BoardCtl, StatusShowsTheBoardAndItsCalibration) {
  ASSERT_TRUE(rig.Tree().Set(kStyle, "coordinate", "dotNum", "4"));
  ASSERT_TRUE(rig.Tree().Set(kStyle, "coordinate", "style", "20"));
  const long long saved = static_cast<long long>(time(nullptr)) - 3600;
  ASSERT_TRUE(rig.Tree().Set(kStyle, "coordinate", "saved", std::to_string(saved)));
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();

  std::string out;
  ASSERT_EQ(0, Run({"status"}, out)) << out;
  auto f = Fields(out);
  const std::pair<const char*, const char*> expected[] = {
      {"daemon.running", "yes"},          {"board.connected", "yes"},
      {"board.ids", "1314:1001"},         {"board.kind", "hid"},
      {"board.section", kStyle},          {"calibration.points", "4"},
      {"calibration.style", "StyleETPD"}, {"pointer.output", "xtest"},
      {"monitor.name", "whole screen"},   {"monitor.area", "1920x1080+0+0"},
      {"link.whiteboard", "open"}};
  for (const auto& e : expected) EXPECT_EQ(e.second, f[e.first]) << e.first << "\n" << out;
  EXPECT_EQ(0u, f["board.style_name"].rfind("StyleETPD", 0)) << out;
  EXPECT_EQ(f["board.path"], rig.Tree().Get("Global", "Device", "path")) << out;
  // The age is an hour, give or take the test's own time.
  const long age = std::stol(f["calibration.age_seconds"]);
  EXPECT_GE(age, 3600);
  EXPECT_LT(age, 3700);

  ASSERT_EQ(0, Run({"--json", "status"}, out)) << out;
  EXPECT_NE(std::string::npos, out.find("\"board\": {")) << out;
  EXPECT_NE(std::string::npos, out.find("\"connected\": true")) << out;
  EXPECT_NE(std::string::npos, out.find("\"points\": 4")) << out;
  EXPECT_NE(std::string::npos, out.find("\"style_name\": \"StyleETPD\"")) << out;
}

TEST_F(BoardCtl, ExitStatusTellsNoDaemonAndNoBoard) {
  std::string out;
  EXPECT_EQ(1, Run({"status"}, out)) << out;
  EXPECT_NE(std::string::npos, out.find("not running")) << out;
  EXPECT_EQ(1, Run({"events"}, out)) << out;

  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  EXPECT_EQ(2, Run({"status"}, out)) << out;
  EXPECT_EQ("no", Fields(out)["board.connected"]) << out;
  EXPECT_EQ(0u, Fields(out).count("board.ids")) << out;
  EXPECT_EQ("yes", Fields(out)["daemon.running"]) << out;
  EXPECT_EQ(2, Run({"events"}, out)) << out;
  EXPECT_EQ(64, Run({"frobnicate"}, out)) << out;
}

TEST_F(BoardCtl, BoardsIsTheDaemonsCatalogue) {
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  std::string out;
  ASSERT_EQ(0, Run({"boards"}, out)) << out;
  auto env = rig.Tree().Env();
  ChildProcess list({BOARD_SERVER_BIN, "--list-boards"}, env);
  ASSERT_EQ(0, list.Wait(20000));
  EXPECT_EQ(list.FinalOutput(), out);
  EXPECT_NE(std::string::npos, out.find("1314:1001")) << out;
}

TEST_F(BoardCtl, EventsShowAStrokeUntilInterrupted) {
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();
  auto events = Ctl({"events"});
  ASSERT_NE(std::string::npos, events->WaitFor("until Ctrl-C", 10000)) << events->Output();
  rig.Touch(4000, 6000, 5);
  const std::string down = events->WaitLine("time=", 10000);
  ASSERT_FALSE(down.empty()) << events->Output();
  EXPECT_NE(std::string::npos, down.find("raw=4000.0,6000.0")) << down;
  EXPECT_NE(std::string::npos, down.find("state=down")) << down;
  EXPECT_NE(std::string::npos, down.find("screen=")) << down;
  // The lift ends the stroke.
  ASSERT_NE(std::string::npos, events->WaitFor("state=up", 10000)) << events->Output();
  EXPECT_GE(events->Count("state=down"), 5) << events->Output();
  kill(events->Pid(), SIGINT);
  EXPECT_EQ(0, events->Wait(5000)) << events->Output();
  // The daemon noticed the listener leave: the board goes on working.
  rig.Touch(5000, 5000, 2);
  std::string out;
  EXPECT_EQ(0, Run({"status"}, out)) << out;
}

}  // namespace
