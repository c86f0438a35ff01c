// The tools' control-channel client against a hand-written server on another thread.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "ConfigXML.h"
#include "ControlClient.h"
#include "EventPump.h"
#include "FakeIpcServer.h"
#include "TempDir.h"

namespace {

using Log = std::vector<std::string>;

// Runs each test in a temporary install folder with a configuration file.
class ControlClient : public testing::Test {
 protected:
  void SetUp() override {
    // The retry setting is static and outlives the test, so TearDown sets it back to 15 and 200.
    CConfigXML::SetOpenRetry(1, 0);
    // The working directory belongs to the whole process, so the old one is saved before the
    // change and TearDown returns to it before the temporary folder goes away with the fixture.
    ASSERT_NE(getcwd(m_OldDir, sizeof m_OldDir), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  }
  void TearDown() override {
    // The client goes before the loop runs, so events still queued are handled without it and not
    // in the next test.
    client.reset();
    PumpFor(10);
    ASSERT_EQ(chdir(m_OldDir), 0);
    CConfigXML::SetOpenRetry(15, 200);
  }
  void WriteConfig(const std::string& global) {
    dir.Write("Config/config.xml", "<Config><Global>" + global + "</Global></Config>\n");
  }
  // The server records on its own thread, so the log is compared again and again while events are
  // pumped. The whole log must match in order; one extra entry makes the wait fail.
  bool WaitLog(FakeIpcServer& server, const Log& expected) {
    return PumpUntil([&] { return server.Log() == expected; });
  }

  TempDir dir;
  std::unique_ptr<MyClient> client;
  char m_OldDir[4096] = {};
};

// The flag picks start or stop and the count travels as text: true with 20 is logged as
// "start:20", false with -1 as "stop:-1". The server sends no answer to the disconnect message, so
// the log has to be waited for.
TEST_F(ControlClient, ConnectsToConfiguredPortAndSendsCounts) {
  FakeIpcServer server;
  ASSERT_TRUE(server.Listening());
  WriteConfig("<port num=\"" + std::to_string(server.Port()) + "\"/>");
  ASSERT_TRUE(ConnectToServer("Orient", client));
  EXPECT_TRUE(RequestCount(client.get(), true, 20));
  EXPECT_TRUE(RequestCount(client.get(), false, -1));
  client->Disconnect();
  EXPECT_FALSE(client->IsConnected());
  EXPECT_TRUE(WaitLog(server, {"connect:Orient", "start:20", "stop:-1", "disconnect"}));
}

// An empty Global section must lead to port 4869. The port is fixed here, so the test is skipped
// when something else holds it.
TEST_F(ControlClient, WithoutPortKeyUsesService4869) {
  FakeIpcServer server(4869);
  if (!server.Listening()) GTEST_SKIP() << "port 4869 is in use on this machine";
  WriteConfig("");
  ASSERT_TRUE(ConnectToServer("SideKey", client));
  EXPECT_TRUE(WaitLog(server, {"connect:SideKey"}));
}

TEST_F(ControlClient, ServerNotRunningPrintsTheFailureOnce) {
  int port = 0;
  {
    FakeIpcServer gone;  // a port that nothing listens on once this ends
    port = gone.Port();
  }
  WriteConfig("<port num=\"" + std::to_string(port) + "\"/>");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ConnectToServer("Orient", client));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to make connection to server\n");
  // A failed connect still leaves a client object behind. Requests on it, or on a null pointer,
  // return false.
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->IsConnected());
  EXPECT_FALSE(RequestCount(client.get(), true, 9));
  EXPECT_FALSE(client->StopAdvise("9"));
  EXPECT_FALSE(RequestCount(nullptr, true, 9));
}

TEST_F(ControlClient, AdvisesAndServerDisconnectReachTheTool) {
  FakeIpcServer server;
  WriteConfig("<port num=\"" + std::to_string(server.Port()) + "\"/>");
  std::vector<std::string> advises;
  int disconnects = 0;
  ClientHandlers handlers;
  handlers.onAdvise = [&](const std::string& item) { advises.push_back(item); };
  // The handler destroys the client whose message is being delivered, so nothing may touch that
  // client once the handler returns.
  handlers.onDisconnect = [&] {
    ++disconnects;
    client.reset();  // a tool may end right here
  };
  ASSERT_TRUE(ConnectToServer("Orient", client, handlers));
  ASSERT_TRUE(RequestCount(client.get(), true, 4));
  // The same item twice must arrive as two calls: advises are not merged.
  server.Advise("4");
  server.Advise("4");
  ASSERT_TRUE(PumpUntil([&] { return advises.size() == 2; }));
  EXPECT_EQ(advises, (std::vector<std::string>{"4", "4"}));
  server.Drop();
  ASSERT_TRUE(PumpUntil([&] { return disconnects == 1; }));
  EXPECT_FALSE(client);
}

TEST_F(ControlClient, RefusedStartIsFalse) {
  FakeIpcServer server;
  // Only starts are refused, and a refusal leaves the connection usable: the stop for the same
  // item still gets its answer and returns true.
  server.RefuseStarts(true);
  WriteConfig("<port num=\"" + std::to_string(server.Port()) + "\"/>");
  ASSERT_TRUE(ConnectToServer("Orient", client));
  EXPECT_FALSE(RequestCount(client.get(), true, 9));
  EXPECT_TRUE(RequestCount(client.get(), false, 9));
}

}  // namespace

namespace {

// A loopback port whose owner is not a board server: it never accepts (a stuck daemon: the
// kernel still completes the connect), or it accepts and answers with text of another protocol.
class OtherProgram {
 public:
  // The port in addr stays 0, so bind takes a free one and getsockname reads back which. Without a
  // reply no thread is started, and connections stay in the listen queue unaccepted.
  explicit OtherProgram(const char* reply) : m_Reply(reply) {
    m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_Fd, 4);
    getsockname(m_Fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_Port = ntohs(addr.sin_port);
    if (m_Reply) {
      m_Thread = std::thread([this] {
        const int fd = accept(m_Fd, nullptr, nullptr);
        if (fd < 0) return;
        (void)!write(fd, m_Reply, std::strlen(m_Reply));
        // Takes what the client sends before closing. Closing with unread bytes makes Linux reset
        // the connection, which could cost the client the reply.
        char buf[64];
        (void)!read(fd, buf, sizeof buf);
        close(fd);
      });
    }
  }
  ~OtherProgram() {
    // The shutdown wakes a thread still blocked in accept, so the join can end. The descriptor is
    // closed only after that, when the thread no longer uses it.
    shutdown(m_Fd, SHUT_RDWR);
    if (m_Thread.joinable()) m_Thread.join();
    close(m_Fd);
  }
  int Port() const { return m_Port; }

 private:
  // Not copied: the text must outlive the thread that writes it, which string literals do.
  const char* m_Reply;
  int m_Fd = -1;
  int m_Port = 0;
  std::thread m_Thread;
};

using Result = MyConnection::Result;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

TEST(ControlClientWaits, APortThatDoesNotSpeakTheProtocolFailsWithinTheWait) {
  struct Case {
    const char* reply;  // null: never accepts, never answers
    Result expected;
  };
  // A board server's answer to the connect begins with code 10. The text reply begins with 'H',
  // which is 72, so the client can tell at once; silence can only end by time-out.
  const Case cases[] = {
      {nullptr, Result::NoAnswer},
      {"HTTP/1.0 400 Bad Request\r\n\r\n", Result::NotBoardServer},
  };
  for (const Case& c : cases) {
    OtherProgram other(c.reply);
    MyClient client(1);
    const auto start = Clock::now();
    EXPECT_FALSE(client.Connect(ControlHost(), std::to_string(other.Port()), "Orient"));
    // The client waits 1 s. The limit of 2.5 s leaves room for a slow machine but would catch the
    // wait being spent three times over.
    EXPECT_LT(SecondsSince(start), 2.5) << (c.reply ? c.reply : "silent");
    EXPECT_EQ(client.LastResult(), c.expected) << (c.reply ? c.reply : "silent");
    EXPECT_FALSE(client.IsConnected());
  }
}

// The kernel refuses a connect to a closed loopback port, so this result is told apart from a
// server that accepts and stays silent.
TEST(ControlClientWaits, NothingListeningIsNotRunning) {
  int port = 0;
  {
    FakeIpcServer gone;
    port = gone.Port();
  }
  MyClient client(1);
  EXPECT_FALSE(client.Connect(ControlHost(), std::to_string(port), "Orient"));
  EXPECT_EQ(client.LastResult(), Result::NotRunning);
}

// A reply arriving after the time-out could be taken for the answer to the next request. The
// client therefore gives up the connection, and the tool hears of it through onDisconnect, just as
// when the server leaves.
TEST(ControlClientWaits, AStuckServerLetsARequestFailWithinTheWaitAndTheToolIsTold) {
  FakeIpcServer server;
  server.IgnoreStarts(true);
  MyClient client(1);
  int disconnects = 0;
  ClientHandlers handlers;
  handlers.onDisconnect = [&] { ++disconnects; };
  client.SetHandlers(handlers);
  ASSERT_TRUE(client.Connect(ControlHost(), std::to_string(server.Port()), "Orient"));
  const auto start = Clock::now();
  EXPECT_FALSE(client.StartAdvise("9"));
  EXPECT_LT(SecondsSince(start), 2.5);
  EXPECT_EQ(client.LastResult(), Result::NoAnswer);
  EXPECT_FALSE(client.IsConnected());  // the stream is out of step: no further use
  EXPECT_TRUE(PumpUntil([&] { return disconnects == 1; }));
}

TEST(ControlClientWaits, RefusedStartIsToldApartFromNoAnswer) {
  FakeIpcServer server;
  server.RefuseStarts(true);
  MyClient client(1);
  ASSERT_TRUE(client.Connect(ControlHost(), std::to_string(server.Port()), "Orient"));
  EXPECT_FALSE(client.StartAdvise("9"));
  EXPECT_EQ(client.LastResult(), Result::Refused);
  // The refusal was a complete message, so the stream is still in step and the connection stays
  // open, unlike after a time-out.
  EXPECT_TRUE(client.IsConnected());
}

TEST(ControlClientWaits, AdviseDataReachesTheTool) {
  FakeIpcServer server;
  MyClient client(1);
  std::vector<std::string> data;
  ClientHandlers handlers;
  handlers.onAdviseData = [&](const std::string&, const std::string& d) { data.push_back(d); };
  client.SetHandlers(handlers);
  ASSERT_TRUE(client.Connect(ControlHost(), std::to_string(server.Port()), "Orient"));
  // No start request is needed first: the fake server sends an advise to whichever client is
  // connected.
  server.Advise("9");
  ASSERT_TRUE(PumpUntil([&] { return data.size() == 1; }));
  // The server sends four bytes, "fin" and a NUL. The handler must get three characters, as a
  // string that kept the NUL would not compare equal.
  EXPECT_EQ(data[0], "fin");
}

}  // namespace
