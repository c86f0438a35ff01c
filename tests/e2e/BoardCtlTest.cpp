// board-ctl against the real board-server with a simulated ETPD board: the status shows the board
// and its calibration, the catalogue is the daemon's own, the live view shows a stroke, and the
// exit status tells a stopped daemon and a missing board apart. board-ctl needs no display.
#include <gtest/gtest.h>

#include <signal.h>

#include <ctime>
#include <string>
#include <vector>

#include "ToolRig.h"

namespace {

const char* const kStyle = "ZynBoardWorkETPD";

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
    output = ctl->Output();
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
  for (const char* line : {"daemon.running                 yes", "board.connected                yes",
                           "board.ids                      1314:1001", "board.kind                     hid",
                           "board.section                  ZynBoardWorkETPD",
                           "calibration.points             4", "calibration.style              StyleETPD",
                           "pointer.output                 xtest", "link.whiteboard                open"})
    EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
  // The age is an hour, give or take the test's own time.
  const size_t at = out.find("calibration.age_seconds");
  ASSERT_NE(std::string::npos, at) << out;
  const long age = std::stol(out.substr(out.find_first_not_of(' ', at + 23)));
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
  EXPECT_NE(std::string::npos, out.find("board.connected  no")) << out;
  EXPECT_EQ(std::string::npos, out.find("board.ids")) << out;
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
  EXPECT_EQ(list.Output(), out);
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
