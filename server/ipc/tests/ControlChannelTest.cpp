// The control channel server end to end over TCP: real server and guard, clients that speak the
// toolkit's IPC protocol, a recording application.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "EventPump.h"
#include "RecordingBoardApp.h"
#include "ListeningSockets.h"
#include "MyConnection.h"
#include "RawIpcClient.h"
#include "ZynBoardDriverIPC.h"

namespace {

using Commands = std::vector<std::pair<int, int>>;

// Binds port 0, which makes the kernel choose a free port, and reads the number back. The socket
// is closed before returning so that the server can bind the same number itself.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Resident memory of this process in kB, from the VmRSS line; stol skips the blanks after the
// six-character label. Gives -1 when there is no such line.
long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

class ControlChannel : public testing::Test {
 protected:
  void SetUp() override {
    SetBoardApp(&app);
    port = FreePort();
    server = std::make_unique<CZynBoardDriverIPC>();
    // Stored before Create, which passes the pause on to the guard; 10 ms replaces the default
    // 2000 so that CAMVIEWER clients connect quickly.
    server->SetCamViewerPauseMs(10);
    server->SetReleaseWorkDevice([this] { ++releases; });
    ASSERT_TRUE(server->Create(port));
  }
  void TearDown() override {
    // The server goes while its application is still registered, and the pointer is cleared before
    // app itself is destroyed.
    server.reset();
    SetBoardApp(nullptr);
  }
  // Waits until the server has seen the client's end (its OnDisconnect ran).
  bool ServerSawEnd() {
    // MyConnection is not deleted by OnDisconnect, so a closed connection can still be looked at
    // here. After DropConnection the pointer would be null and this would wait in vain.
    return PumpUntil([&] { return server->Connection() && !server->Connection()->IsOpen(); });
  }

  RecordingBoardApp app;
  int port = 0;
  int releases = 0;
  std::unique_ptr<CZynBoardDriverIPC> server;
};

TEST_F(ControlChannel, AcceptsTheSixTopicsAndRefusesOthers) {
  for (const char* topic : {"Orient", "SideKey", "PENSET", "DriversSet", "SetSpeed", "CAMVIEWER"}) {
    RawIpcClient c;
    EXPECT_TRUE(c.Connect(port, topic)) << topic;
  }
  for (const char* topic : {"orient", "Other", ""}) {
    RawIpcClient c;
    ASSERT_TRUE(c.Open(port));
    // Code 10 is the connect message, written by hand here so that the reply byte itself can be
    // checked.
    c.SendRaw(RawIpcClient::Message(10, topic));
    std::uint8_t reply = 0;
    EXPECT_TRUE(c.ReadByte(reply)) << topic;
    EXPECT_EQ(reply, 9) << topic;  // failure
    EXPECT_TRUE(c.WaitClosed()) << topic;
  }
}

TEST_F(ControlChannel, SecondClientDisconnectsTheFirst) {
  app.working = true;
  RawIpcClient first, second;
  ASSERT_TRUE(first.Connect(port, "Orient"));
  ASSERT_TRUE(first.StartAdvise("9"));
  ASSERT_TRUE(second.Connect(port, "SideKey"));
  std::uint8_t code = 0;
  ASSERT_TRUE(first.ReadByte(code));
  EXPECT_EQ(code, 11);  // the toolkit's disconnect message
  EXPECT_TRUE(first.WaitClosed());
  // The second client is the current one and works.
  EXPECT_TRUE(second.StartAdvise("4"));
  EXPECT_EQ(server->Connection()->Item(), "4");
  // Being replaced is not a disconnect by the client: DropConnection removes the first connection
  // without the commands 0 and 6 that OnDisconnect would send, so the two starts follow each other
  // directly.
  EXPECT_EQ(app.commands, (Commands{{1, 9}, {2, 4}}));
}

TEST_F(ControlChannel, StartRequestsBecomeWorkCommands) {
  app.working = true;
  // Command 14 carries the announced bits: "err" alone gives 2, "off" with "err" gives 3. Without
  // a known word the bits are 0 and Run leaves the command out.
  const struct {
    const char* topic;
    const char* item;
    bool accepted;
    Commands commands;
  } cases[] = {
      {"Orient", "9", true, {{1, 9}}},
      // A tool names the advises it understands after the count; the work thread hears them first.
      {"Orient", "9 off err", true, {{14, 3}, {1, 9}}},
      {"Orient", "4 err", true, {{14, 2}, {1, 4}}},
      {"Orient", "4 other words", true, {{1, 4}}},
      {"Orient", "26", false, {}},
      {"Orient", "0", false, {}},
      {"Orient", "abc", false, {}},
      {"SideKey", "0", true, {{3, 0}}},
      {"SideKey", "4", true, {{2, 4}}},
      {"SideKey", "4 err", true, {{14, 2}, {2, 4}}},
      {"SideKey", "four", true, {{3, 0}}},
      {"PENSET", "PENSET", true, {{4, 0}}},
      {"SetSpeed", "x5", true, {{12, 0}}},
      {"DriversSet", "auto2", true, {{7, 2}}},
      {"DriversSet", "other", true, {}},
      {"CAMVIEWER", "any", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.topic) + " " + c.item);
    app.commands.clear();
    RawIpcClient client;
    ASSERT_TRUE(client.Connect(port, c.topic));
    EXPECT_EQ(client.StartAdvise(c.item), c.accepted);
    EXPECT_EQ(app.commands, c.commands);
    EXPECT_EQ(server->Connection()->Item(), c.accepted ? c.item : "");
    client.Close();
    // The end of a client adds commands 0 and 6. Waiting for them here lets the next round's clear
    // remove them; otherwise they could turn up among that case's commands.
    ASSERT_TRUE(ServerSawEnd());
  }
}

TEST_F(ControlChannel, WithoutBoardStartFailsAndStopSucceeds) {
  RawIpcClient c;
  ASSERT_TRUE(c.Connect(port, "Orient"));
  EXPECT_FALSE(c.StartAdvise("9"));
  // A stop is answered with success even without a board, but then no command goes out.
  EXPECT_TRUE(c.StopAdvise("9"));
  EXPECT_TRUE(app.commands.empty());
  EXPECT_EQ(server->Connection()->Item(), "");
  // Nothing to advise: no accepted StartAdvise.
  server->Send("fin");
  c.SendDisconnect();
  ASSERT_TRUE(ServerSawEnd());
  EXPECT_TRUE(c.Pending().empty());
  EXPECT_EQ(app.rescans, 1);  // no board: look for cameras again
}

TEST_F(ControlChannel, StopRequests) {
  app.working = true;
  RawIpcClient orient, drivers;
  ASSERT_TRUE(orient.Connect(port, "Orient"));
  EXPECT_TRUE(orient.StopAdvise("9"));
  EXPECT_EQ(app.commands, (Commands{{0, 0}}));
  ASSERT_TRUE(drivers.Connect(port, "DriversSet"));  // replaces the first without its goodbye
  EXPECT_TRUE(drivers.StopAdvise("data"));
  EXPECT_TRUE(drivers.StopAdvise("save"));
  EXPECT_TRUE(drivers.StopAdvise("auto1"));
  // Of the three DriversSet stops only "data" has a command, 6 with value 0; "save" and "auto1"
  // are accepted and do nothing.
  EXPECT_EQ(app.commands, (Commands{{0, 0}, {6, 0}}));
}

TEST_F(ControlChannel, DisconnectEndsCalibrationAndMeasuredValueMode) {
  app.working = true;
  RawIpcClient c;
  ASSERT_TRUE(c.Connect(port, "DriversSet"));
  ASSERT_TRUE(c.StartAdvise("data"));
  c.SendDisconnect();
  ASSERT_TRUE(ServerSawEnd());
  // The start gives 6/1, and the goodbye adds 0/0 and 6/0.
  EXPECT_EQ(app.commands, (Commands{{6, 1}, {0, 0}, {6, 0}}));
  EXPECT_EQ(app.rescans, 0);
}

TEST_F(ControlChannel, LostClientCountsAsDisconnect) {
  app.working = true;
  RawIpcClient c;
  ASSERT_TRUE(c.Connect(port, "Orient"));
  ASSERT_TRUE(c.StartAdvise("4"));
  c.Close();  // no goodbye
  ASSERT_TRUE(ServerSawEnd());
  // An Orient client also causes 6/0, because OnDisconnect does not look at the topic.
  EXPECT_EQ(app.commands, (Commands{{1, 4}, {0, 0}, {6, 0}}));
}

TEST_F(ControlChannel, AdvisingAVanishedClientDoesNotHurtTheServer) {
  app.working = true;
  RawIpcClient c;
  ASSERT_TRUE(c.Connect(port, "Orient"));
  ASSERT_TRUE(c.StartAdvise("9"));
  c.Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the guard has closed its side
  // The loop has not run since the close, so the connection can still count as open and SendText
  // gets as far as writing to a client that is gone.
  for (int i = 0; i < 3; ++i) server->Send("fin");  // before the loop has seen the end
  ASSERT_TRUE(ServerSawEnd());
  RawIpcClient next;
  ASSERT_TRUE(next.Connect(port, "Orient"));
  EXPECT_TRUE(next.StartAdvise("4"));
}

TEST_F(ControlChannel, NotifyFromAnotherThreadArrivesCutToThreeCharacters) {
  app.working = true;
  RawIpcClient c;
  ASSERT_TRUE(c.Connect(port, "DriversSet"));
  server->Notify("early");  // before any accepted StartAdvise: not sent
  // Lets the posted drain run while no item is stored. Without this, "early" could still be queued
  // when the start below is accepted, and would then be sent.
  PumpFor(20);
  ASSERT_TRUE(c.StartAdvise("data"));
  std::thread worker([&] {
    server->Notify("1234");
    server->Notify("7");
    server->Notify("fin");
  });
  // The main thread waits here, so its event loop cannot drain anything yet. All three texts
  // gather in the mailbox, and a single drain sends them in order.
  worker.join();
  // The payload is four bytes whatever the text. The explicit lengths keep the zero bytes, at
  // which a std::string built from a plain literal would end.
  const struct {
    std::string data;
  } expected[] = {{std::string("123\0", 4)}, {std::string("7\0\0\0", 4)}, {std::string("fin\0", 4)}};
  for (const auto& e : expected) {
    RawIpcClient::Advise a;
    ASSERT_TRUE(c.ReadAdvise(a));
    EXPECT_EQ(a.item, "data");
    EXPECT_EQ(a.format, 20);  // wxIPC_PRIVATE
    EXPECT_EQ(a.data, e.data);
  }
  EXPECT_TRUE(c.Pending().empty());
}

TEST_F(ControlChannel, NotifyAfterServerIsGoneIsHarmless) {
  app.working = true;
  RawIpcClient c;
  ASSERT_TRUE(c.Connect(port, "Orient"));
  ASSERT_TRUE(c.StartAdvise("9"));
  server->Notify("fin");  // queued for the main thread
  server.reset();         // gone before the main thread runs
  // Runs the callback that Notify posted. It holds the mailbox only weakly, and the mailbox went
  // with the server, so the callback finds nothing and returns.
  PumpFor(20);
  EXPECT_TRUE(c.WaitClosed());
  // Only the goodbye, no advise.
  EXPECT_EQ(c.Pending(), std::vector<std::uint8_t>{11});
}

TEST_F(ControlChannel, CamViewerReleasesTheBoardOnlyWhileWorking) {
  RawIpcClient c;
  ASSERT_TRUE(c.Connect(port, "CAMVIEWER"));
  EXPECT_EQ(releases, 0);
  app.working = true;
  // The release is asked for while the connection is being accepted, so the count is already 1
  // when Connect returns, before any StartAdvise.
  ASSERT_TRUE(c.Connect(port, "CAMVIEWER"));
  EXPECT_EQ(releases, 1);
  EXPECT_TRUE(c.StartAdvise("x"));
}

TEST_F(ControlChannel, SilentOrHalfSpokenClientDoesNotBlockOthers) {
  app.working = true;
  RawIpcClient silent, halfConnect, halfRequest, tool;
  ASSERT_TRUE(silent.Open(port));
  ASSERT_TRUE(halfConnect.Open(port));
  // Announces a topic of six bytes but brings two: the message needs 1 + 4 + 6 = 11 bytes and only
  // 7 are there, so it stays incomplete.
  halfConnect.SendRaw({10, 6, 0, 0, 0, 'O', 'r'});
  ASSERT_TRUE(halfRequest.Connect(port, "SideKey"));
  // Breaks off inside the four length bytes of an advise start. This client has given its topic,
  // so it is the current connection until the tool replaces it.
  halfRequest.SendRaw({4, 1, 0});
  PumpFor(20);
  ASSERT_TRUE(tool.Connect(port, "Orient"));
  EXPECT_TRUE(tool.StartAdvise("9"));
  EXPECT_EQ(app.commands, (Commands{{1, 9}}));
  // The guard drops the clients that never said their topic.
  EXPECT_TRUE(silent.WaitClosed(6000));
  EXPECT_TRUE(halfConnect.WaitClosed(6000));
}

TEST_F(ControlChannel, BogusLengthsDropTheClientWithoutAllocating) {
  app.working = true;
  const long before = RssKb();
  {
    RawIpcClient c;
    ASSERT_TRUE(c.Open(port));
    // Read as little-endian, the length is 0xFFFFFFF0, far above the default string limit of 1024,
    // so the message can be refused without waiting for the rest of the topic.
    c.SendRaw({10, 0xF0, 0xFF, 0xFF, 0xFF, 'O'});
    std::uint8_t reply = 0;
    ASSERT_TRUE(c.ReadByte(reply));
    EXPECT_EQ(reply, 9);
    EXPECT_TRUE(c.WaitClosed());
  }
  {
    RawIpcClient c;
    ASSERT_TRUE(c.Connect(port, "Orient"));
    c.SendRaw({4, 0x00, 0x00, 0x00, 0x80, '9'});  // 2 GiB item
    EXPECT_TRUE(c.WaitClosed());
    ASSERT_TRUE(ServerSawEnd());
  }
  // Both sides are in kB, so the process may grow by less than 8 MiB, a small fraction of either
  // announced length.
  EXPECT_LT(RssKb() - before, 8 * 1024);
  RawIpcClient tool;
  ASSERT_TRUE(tool.Connect(port, "Orient"));
  EXPECT_TRUE(tool.StartAdvise("4"));
  // The first client was refused before it became a connection and leaves no command. The second
  // had connected, so its end counts as a disconnect and gives 0/0 and 6/0 before the tool's
  // start.
  EXPECT_EQ(app.commands, (Commands{{0, 0}, {6, 0}, {1, 4}}));
}

TEST_F(ControlChannel, ListensOnLoopbackOnly) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(server->ListenFd(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  EXPECT_EQ(addr.sin_family, AF_INET);
  EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(addr.sin_port), port);

  // The kernel's table: the only listener on the port is 127.0.0.1, none on another address,
  // none on IPv6.
  EXPECT_EQ(TcpListenersOn(port), std::vector<std::string>{LoopbackListener(port)});

  // Another address of the loopback range reaches nothing (a wildcard listener would answer).
  RawIpcClient elsewhere;
  EXPECT_FALSE(elsewhere.Open(port, "127.0.0.2"));
  RawIpcClient here;
  EXPECT_TRUE(here.Open(port, "127.0.0.1"));
}

TEST_F(ControlChannel, PortInUseFailsAndServiceMustBeANumber) {
  CZynBoardDriverIPC again;
  // The fixture's server already holds the port, so this second one has to report failure.
  EXPECT_FALSE(again.Create(port));
  CZynBoardDriverIPC named;
  // ToLong succeeds only when the whole text is a number, so both names fail before anything is
  // created.
  EXPECT_FALSE(named.Create(wxString("localhost:4869")));
  EXPECT_FALSE(named.Create(wxString("/tmp/x")));
}

#ifdef IPC_PROBE
// The tools' real client (common/ipc) in a process of its own.
TEST_F(ControlChannel, ToolClientEndToEnd) {
  app.working = true;
  int out[2];
  // With O_CLOEXEC both pipe ends close in the child at exec. The copy that dup2 puts on standard
  // output does not inherit the flag and stays open.
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const std::string portText = std::to_string(port);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    execl(IPC_PROBE, IPC_PROBE, portText.c_str(), "Orient", "9", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves without running the exit handlers copied from
    // the test process, and 127 makes the status check at the end fail.
    _exit(127);
  }
  close(out[1]);
  // Reads must not block: this same thread runs the server's event loop, and the client cannot get
  // its answers while it is stuck.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  // text is kept across calls, so a line that arrived together with an earlier one is still found.
  // The newline in the search makes sure the line is complete: "start 1" does not match "start
  // 10".
  auto saw = [&](const std::string& line) {
    return PumpUntil([&] {
      char buf[256];
      ssize_t n;
      while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, n);
      return text.find(line + "\n") != std::string::npos;
    }, 10000);
  };
  EXPECT_TRUE(saw("connected 1"));
  EXPECT_TRUE(saw("start 1"));
  EXPECT_EQ(app.commands, (Commands{{1, 9}}));
  server->Notify("fin");
  // The advise names the item of the accepted start, which was "9".
  EXPECT_TRUE(saw("advise 9"));
  // Here the server ends the connection; the client should report that and then exit with status
  // 0.
  server->DropConnection();
  EXPECT_TRUE(saw("disconnect"));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  close(out[0]);
}
#endif

}  // namespace
