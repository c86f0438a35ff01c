// The board catalogue as an administrator meets it: a board added through BOARD_DRIVER_BOARDS
// with ids the shipped catalogue does not know works end to end, and the options that print
// something need neither a display, nor a board, nor a running daemon.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "ChildProcess.h"
#include "EtpdReport.h"
#include "InstallTree.h"
#include "PointerLog.h"
#include "Sockets.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

constexpr int kWhiteboardPort = 10000;

TEST(BoardCatalogE2E, BoardAddedThroughTheEnvironmentDrawsAStroke) {
  Xvfb x;
  ASSERT_TRUE(x.Ok());
  InstallTree tree;
  ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(FreeTcpPort())));
  const std::string catalogue = tree.Home() + "/extra-boards.xml";
  {
    FILE* f = fopen(catalogue.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("<boards>\n"
          "  <board vendor=\"4242\" product=\"00A1\" kind=\"hid\" style=\"20\" name=\"Other pen board\"/>\n"
          "  <board vendor=\"4242\" product=\"00A2\" kind=\"usb\" style=\"20\" name=\"broken\"/>\n"
          "  <board vendor=\"4242\" product=\"00A3\" kind=\"hid\" style=\"3\" name=\"no class\"/>\n"
          "</boards>\n",
          f);
    fclose(f);
  }
  UdpPeer app(kWhiteboardPort);
  ASSERT_TRUE(app.Ok()) << "UDP port " << kWhiteboardPort << " is taken";
  PointerLog pointer(x.Display());
  ASSERT_TRUE(pointer.Ok()) << pointer.Output();

  const std::string sock = tree.Home() + "/board.sock";
  ChildProcess sim({BOARD_SIM_BIN, sock});
  ASSERT_NE(std::string::npos, sim.WaitFor("ready\n", 10000)) << sim.Output();
  auto env = tree.Env();
  env["DISPLAY"] = x.Display();
  env["BOARD_SIM_SOCKET"] = sock;
  env["BOARD_DRIVER_BOARDS"] = catalogue;
  ChildProcess server({BOARD_SERVER_BIN}, env);
  ASSERT_NE(std::string::npos, sim.WaitFor("connected\n", 15000)) << server.Output();

  // The simulator mode is the first thing the log says; the broken entry is named and skipped.
  // The server's output pipe may lag behind its connection: wait for the line, don't sample.
  EXPECT_NE(std::string::npos,
            server.WaitFor(catalogue + ": entry 2 (line 3): unknown kind \"usb\"", 10000))
      << server.Output();
  const std::string out = server.Output();
  EXPECT_NE(out.find("BOARD_SIM_SOCKET is set"), std::string::npos) << out;
  EXPECT_LT(out.find("BOARD_SIM_SOCKET is set"), out.find('\n')) << out;

  // A style without a work thread: logged and ignored, and the daemon goes on.
  ASSERT_TRUE(sim.SendLine("plug hid 4242:00A3"));
  EXPECT_NE(std::string::npos, server.WaitFor("style 3 has no work thread", 15000)) << server.Output();
  ASSERT_TRUE(sim.SendLine("unplug"));

  ASSERT_TRUE(sim.SendLine("plug hid 4242:00A1"));
  EXPECT_EQ("#Zyn@Connect@StyleETPD", app.Receive(15000)) << server.Output();  // the first datagram
  EXPECT_NE(std::string::npos, server.WaitFor("type 20", 5000)) << server.Output();

  size_t mark = pointer.Mark();
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(sim.SendLine(etpd::SimLine(etpd::Report(etpd::kPen1, etpd::kTouch, 4000 + 1500 * i, 5000 + 1000 * i))));
    usleep(30000);
  }
  ASSERT_TRUE(sim.SendLine(etpd::SimLine(etpd::Report(etpd::kPen1, etpd::kUp, 8500, 8000))));
  ASSERT_GE(pointer.WaitButton(PointerEvent::kRelease, 1, 10000, mark), 0)
      << pointer.Describe(mark) << server.Output();
  EXPECT_EQ(1, pointer.Count(PointerEvent::kPress, 1, mark)) << pointer.Describe(mark);
  EXPECT_GE(pointer.Count(PointerEvent::kMotion, 0, mark), 2) << pointer.Describe(mark);

  ASSERT_TRUE(sim.SendLine("unplug"));
  EXPECT_TRUE(app.WaitFor("#Zyn@DisConnect@StyleETPD", 10000)) << server.Output();
  EXPECT_NE(std::string::npos, server.WaitFor("CZynBoardApp::DestoryWorkThread", 10000));
  EXPECT_EQ(0, server.Stop());
}

// No display (an unusable DISPLAY), no simulator behind BOARD_SIM_SOCKET: each option prints and
// ends at once.
TEST(BoardCatalogE2E, PrintingOptionsNeedNoDisplayBoardOrDaemon) {
  InstallTree tree;
  auto env = tree.Env();
  env["DISPLAY"] = "nowhere:99";
  env["BOARD_SIM_SOCKET"] = tree.Home() + "/nobody.sock";
  env["BOARD_DRIVER_BOARDS"] = tree.Home() + "/missing.xml";
  struct Case {
    const char* option;
    const char* says;
  } cases[] = {
      {"--help", "BOARD_DRIVER_BOARDS"},
      {"--version", "board-server 0.1.0"},
      {"--list-boards", "1314:1001  hid           24     provisional  built-in"},
      {"--udev-rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"1314\""},
  };
  for (const Case& c : cases) {
    ChildProcess p({BOARD_SERVER_BIN, c.option}, env);
    EXPECT_EQ(0, p.Wait(5000)) << c.option << "\n" << p.Output();
    EXPECT_NE(std::string::npos, p.Output().find(c.says)) << c.option << "\n" << p.Output();
    EXPECT_EQ(std::string::npos, p.Output().find("cannot open the X display")) << p.Output();
  }
  ChildProcess help({BOARD_SERVER_BIN, "--help"}, env);
  ASSERT_EQ(0, help.Wait(5000));
  for (const char* name : {"DISPLAY", "BOARD_SIM_SOCKET", "BOARD_DRIVER_BOARDS", "BOARD_DRIVER_HOME",
                           "BOARD_WHITEBOARD_RUN", "LANG", "--list-boards", "--version"})
    EXPECT_NE(std::string::npos, help.Output().find(name)) << name;

  ChildProcess list({BOARD_SERVER_BIN, "--list-boards"}, env);
  ASSERT_EQ(0, list.Wait(5000));
  EXPECT_NE(std::string::npos, list.Output().find("10C4:1320  serial@57600  24"));
  EXPECT_NE(std::string::npos, list.Output().find(tree.Home() + "/missing.xml: cannot be read"))
      << list.Output();

  // A board's own range from its entry is listed with it.
  std::ofstream(tree.Home() + "/ranged.xml")
      << "<boards><board vendor=\"1314\" product=\"2007\" kind=\"hid\" style=\"7\" name=\"Frame\" "
         "range=\"0 0 153600 102400\"/></boards>";
  env["BOARD_DRIVER_BOARDS"] = tree.Home() + "/ranged.xml";
  ChildProcess ranged({BOARD_SERVER_BIN, "--list-boards"}, env);
  ASSERT_EQ(0, ranged.Wait(5000));
  EXPECT_NE(std::string::npos, ranged.Output().find("Frame [range 0 0 153600 102400]")) << ranged.Output();

  ChildProcess bad({BOARD_SERVER_BIN, "--list-board"}, env);
  EXPECT_EQ(2, bad.Wait(5000)) << bad.Output();
  EXPECT_NE(std::string::npos, bad.Output().find("unknown option \"--list-board\""));
}

}  // namespace
