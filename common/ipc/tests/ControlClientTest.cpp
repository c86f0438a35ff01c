// The tools' control-channel client against a hand-written server on another thread.
#include <gtest/gtest.h>
#include <unistd.h>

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
    CConfigXML::SetOpenRetry(1, 0);
    ASSERT_NE(getcwd(m_OldDir, sizeof m_OldDir), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  }
  void TearDown() override {
    client.reset();
    PumpFor(10);
    ASSERT_EQ(chdir(m_OldDir), 0);
    CConfigXML::SetOpenRetry(15, 200);
  }
  void WriteConfig(const std::string& global) {
    dir.Write("Config/config.xml", "<Config><Global>" + global + "</Global></Config>\n");
  }
  bool WaitLog(FakeIpcServer& server, const Log& expected) {
    return PumpUntil([&] { return server.Log() == expected; });
  }

  TempDir dir;
  std::unique_ptr<MyClient> client;
  char m_OldDir[4096] = {};
};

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
  handlers.onDisconnect = [&] {
    ++disconnects;
    client.reset();  // a tool may end right here
  };
  ASSERT_TRUE(ConnectToServer("Orient", client, handlers));
  ASSERT_TRUE(RequestCount(client.get(), true, 4));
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
  server.RefuseStarts(true);
  WriteConfig("<port num=\"" + std::to_string(server.Port()) + "\"/>");
  ASSERT_TRUE(ConnectToServer("Orient", client));
  EXPECT_FALSE(RequestCount(client.get(), true, 9));
  EXPECT_TRUE(RequestCount(client.get(), false, 9));
}

}  // namespace
