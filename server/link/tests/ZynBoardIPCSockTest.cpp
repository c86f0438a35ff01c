/*
 * Runs the link over real loopback UDP against a socket that plays the whiteboard application. The
 * fixture gives each test a fresh link on a free port, a peer socket and a recording application
 * in place of the work thread. Deliver pushes one text through the complete receiving path, and
 * Sent collects what came back, so the tests compare replies, recorded work commands and the
 * global flags. Those globals outlive a test, which is why they are reset before and after it.
 */
#include "ZynBoardIPCSock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Globals.h"
#include "RecordingBoardApp.h"
#include "SocketTable.h"

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

// The whiteboard application's end: a UDP socket on a free loopback port.
class Peer {
 public:
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reveals; no fixed
  // port can clash with a running program.
  Peer() {
    m_nFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    bind(m_nFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(m_nFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_nPort = ntohs(addr.sin_port);
  }
  ~Peer() { close(m_nFd); }
  int Port() const { return m_nPort; }

  void SendTo(int port, const std::string& text) {
    sockaddr_in addr = Loopback(port);
    sendto(m_nFd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  // The next datagram; empty after 5 s without one (a failure, not a measurement).
  std::string Receive() {
    pollfd p{m_nFd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return "";
    char buf[256];
    ssize_t n = recv(m_nFd, buf, sizeof buf, 0);
    // A failure and an empty datagram both come back as an empty string, which ends the loop in
    // Sent.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }

 private:
  int m_nFd = -1;
  int m_nPort = 0;
};

// The link's socket does not block, so a test waits here before OnInput; otherwise the read could
// come too early and find nothing.
bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 5000) == 1;
}

// Holds the three parties of the exchange: the recording application, the whiteboard application's
// socket and the link under test.
class IPCSockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.working = true;
    // Dispatch reaches the application through this global pointer, so it must be set before the
    // first message is delivered.
    SetBoardApp(&app);
    g_bWhiteboardStarted = false;
    g_bInBoardFrame = false;
    g_nDualPort = -1;
    link.Start();
    // Start returns true even when the socket could not be opened, so the descriptor is what shows
    // success.
    ASSERT_GE(link.GetFd(), 0);
  }
  void TearDown() override {
    // Unset before the fixture's members are destroyed, so that the global does not point to a
    // dead object.
    SetBoardApp(nullptr);
    g_bWhiteboardStarted = false;
    g_bInBoardFrame = false;
    g_nDualPort = -1;
  }

  // The whiteboard application sends `text`; the main thread handles the input.
  void Deliver(const std::string& text) {
    peer.SendTo(link.LocalPort(), text);
    // A failed ASSERT leaves only this helper, not the test; the test goes on, and its own
    // expectations run against unchanged state.
    ASSERT_TRUE(WaitReadable(link.GetFd()));
    link.OnInput();
  }
  // What the link sent since the last call, closed by a marker so that "nothing" is seen too.
  std::vector<std::string> Sent() {
    // The marker takes the same way as the link's other texts and follows them. Without it, seeing
    // that nothing was sent would take the full 5 s wait each time.
    link.SendText("mark", 4);
    std::vector<std::string> out;
    for (std::string s = peer.Receive(); s != "mark" && !s.empty(); s = peer.Receive())
      out.push_back(s);
    return out;
  }

  RecordingBoardApp app;
  Peer peer;
  // Declared after peer because its initialiser asks for the peer's port, and members are built in
  // the order of declaration. Listen port 0 picks a free one.
  CZynBoardIPCSock link{0, peer.Port()};
};

TEST_F(IPCSockTest, StartIsAnsweredWithTheAnnouncedBoard) {
  struct Case {
    const char* message;
    int style;
    const char* reply;
  };
  // Codes 20 and 21 stand on either side of the upper limit for a style with a name, and 0 is the
  // lowest; -1 means no board. The last two rows show that text without the prefix, even an empty
  // datagram, is answered like "Start".
  const Case cases[] = {
      {"#Zyn@Start", 20, "#Zyn@Connect@StyleETPD"},
      {"#Zyn@Start", 0, "#Zyn@Connect@StyleET"},
      {"#Zyn@Start", -1, "#Zyn@DisConnect"},
      {"#Zyn@Start", 21, "#Zyn@DisConnect"},
      {"hello", 19, "#Zyn@Connect@StyleETP"},  // no prefix: counts as "Start"
      {"", 20, "#Zyn@Connect@StyleETPD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Cleared in each round, as a flag left over from the row before would hide a message that was
    // not handled.
    g_bWhiteboardStarted = false;
    link.SetStyleCode(c.style);
    Deliver(c.message);
    EXPECT_TRUE(g_bWhiteboardStarted);
    EXPECT_EQ(Sent(), std::vector<std::string>{c.reply});
  }
}

TEST_F(IPCSockTest, CommandTexts) {
  struct Case {
    int index;
    int style;
    const char* text;
  };
  // The style name appears only with indices 0 and 1, and only when the code has one. Indices 5
  // and -1 lie just outside the command table and give the bare prefix.
  const Case cases[] = {
      {0, 20, "#Zyn@DisConnect@StyleETPD"}, {1, 19, "#Zyn@Connect@StyleETP"},
      {0, -1, "#Zyn@DisConnect"},           {1, -1, "#Zyn@Connect"},
      {1, 21, "#Zyn@Connect"},              {2, 20, "#Zyn@EnableGuesture"},
      {3, 20, "#Zyn@DisableGuesture"},      {4, 20, "#Zyn@IsStart"},
      {5, 20, "#Zyn"},                      {-1, 20, "#Zyn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    link.SetStyle(c.style);
    link.SendCommand(c.index);
    EXPECT_EQ(Sent(), std::vector<std::string>{c.text});
  }
}

TEST_F(IPCSockTest, SendTextSendsExactlyLengthBytes) {
  // The first 12 of these 15 characters are "#Zyn@Stubpen", so the trailing "xyz" must not arrive.
  link.SendText("#Zyn@Stubpenxyz", 12);
  link.SendText("elfc", 4);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"#Zyn@Stubpen", "elfc"}));
}

struct MessageCase {
  const char* message;
  int number;                               // ParseMessage
  std::vector<std::pair<int, int>> commands;  // to the work thread
  int dualPort;                             // g_nDualPort afterwards (set to 77 before)
  bool started;                             // g_bWhiteboardStarted (set before)
  bool inFrame;                             // g_bInBoardFrame (clear before)
};

TEST_F(IPCSockTest, MessagesTable) {
  // Besides the plain messages the rows cover the limits. Port 65535 is taken and 65536 is not;
  // "WorkRect,1,2,3" fails at the missing third comma; and 2147483647 + 1073741823 = 3221225470
  // does not fit an int, so that rectangle is ignored.
  const MessageCase cases[] = {
      {"#Zyn@WorkRect,100,0,800,600", 5, {{11, 500}}, 77, true, false},
      {"#Zyn@WorkRect,-100,0,-801,600", 5, {{11, -500}}, 77, true, false},
      {"#Zyn@StartDual:5000", 3, {{8, 5000}}, 5000, true, false},
      {"#Zyn@StartDualSplit:5001", 2, {{9, 5001}}, 5001, true, false},
      {"#Zyn@ShutDownDual", 4, {{10, 0}}, 77, true, false},
      {"#Zyn@ShutDownDualNow", 4, {{10, 0}}, 77, true, false},
      {"#Zyn@Close", 1, {{10, 0}}, 77, false, false},
      {"#Zyn@InBoardFrm", 9, {}, 77, true, true},
      {"#Zyn@NotInBoardFrm", 10, {}, 77, true, false},
      {"#Zyn@Earea", 6, {}, 77, true, false},
      {"#Zyn@Mouse", 7, {}, 77, true, false},
      {"#Zyn@Pen", 8, {}, 77, true, false},
      {"#Zyn@Unknown", -1, {}, 77, true, false},
      {"#Zyn@Starting", -1, {}, 77, true, false},
      {"#Zyn@Close ", -1, {}, 77, true, false},
      {"#Zyn", -1, {}, 77, true, false},
      {"XZyn:StartDual:5002", 3, {{8, 5002}}, 5002, true, false},  // frame characters unchecked
      // Dual ports outside 1..65535 or without digits, broken rectangles: ignored.
      {"#Zyn@StartDual:0", -1, {}, 77, true, false},
      {"#Zyn@StartDual:65536", -1, {}, 77, true, false},
      {"#Zyn@StartDual:-5000", -1, {}, 77, true, false},
      {"#Zyn@StartDual:abc", -1, {}, 77, true, false},
      {"#Zyn@StartDual:", -1, {}, 77, true, false},
      {"#Zyn@StartDual", -1, {}, 77, true, false},
      {"#Zyn@StartDualSplit:99999999999999", -1, {}, 77, true, false},
      {"#Zyn@StartDual:65535", 3, {{8, 65535}}, 65535, true, false},
      {"#Zyn@WorkRect,1,2,3", -1, {}, 77, true, false},
      {"#Zyn@WorkRect", -1, {}, 77, true, false},
      {"#Zyn@WorkRect,2147483647,0,2147483647,0", -1, {}, 77, true, false},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Parsing alone changes nothing but the link's stored argument, so calling it directly does
    // not disturb the delivery of the same text below.
    EXPECT_EQ(link.ParseMessage(c.message), c.number);
    app.commands.clear();
    // No row carries port 77, so finding it afterwards proves that the message left the port
    // alone.
    g_nDualPort = 77;
    g_bWhiteboardStarted = true;
    // Set beforehand only for the message that clears it, since clearing a flag that is already
    // false would prove nothing. The std::string makes this compare characters, not pointers.
    g_bInBoardFrame = c.message == std::string("#Zyn@NotInBoardFrm");
    Deliver(c.message);
    EXPECT_EQ(app.commands, c.commands);
    EXPECT_EQ(g_nDualPort.load(), c.dualPort);
    EXPECT_EQ(g_bWhiteboardStarted.load(), c.started);
    EXPECT_EQ(g_bInBoardFrame.load(), c.inFrame);
    EXPECT_TRUE(Sent().empty());  // only "Start" is answered
  }
}

TEST_F(IPCSockTest, WithoutAWorkThreadOnlyTheFlagsChange) {
  app.working = false;
  Deliver("#Zyn@StartDual:5000");
  // The port is stored before the work command is sent, so it changes although no command is
  // recorded.
  EXPECT_EQ(g_nDualPort.load(), 5000);
  Deliver("#Zyn@Close");
  EXPECT_FALSE(g_bWhiteboardStarted);
  EXPECT_TRUE(app.commands.empty());
}

// The head takes 15 bytes, the blanks 31 and "500" 3, which makes 49. ReadInt skips the blanks, so
// the padding does not spoil the number.
TEST_F(IPCSockTest, LongDatagramIsReadAsItsFirst49Bytes) {
  // The port's digits "500" end at byte 49; the 60-byte datagram continues with "1".
  std::string text = "#Zyn@StartDual:" + std::string(31, ' ') + "500";
  ASSERT_EQ(text.size(), 49u);
  text += "1" + std::string(10, ' ');
  ASSERT_EQ(text.size(), 60u);
  Deliver(text);
  // Reading one byte more would have given port 5001, so 500 shows exactly where the text was cut.
  EXPECT_EQ(app.commands, (std::vector<std::pair<int, int>>{{8, 500}}));
  // The rest of the long datagram is gone: the next one is read whole.
  Deliver("#Zyn@WorkRect,100,0,800,600");
  EXPECT_EQ(app.commands.back(), std::make_pair(11, 500));
}

TEST_F(IPCSockTest, TakenPortLeavesALinkThatSendsNothing) {
  testing::internal::CaptureStdout();
  // Asks for the port the fixture's link already holds, so the bind fails. It shares the same
  // peer, so anything it sent would show up in Sent.
  CZynBoardIPCSock second(link.LocalPort(), peer.Port());
  EXPECT_TRUE(second.Start());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("link: cannot listen on 127.0.0.1:" + std::to_string(link.LocalPort())), std::string::npos)
      << out;
  EXPECT_EQ(second.GetFd(), -1);
  // With no descriptor, sending and reading both return without an effect, and neither may crash.
  second.SendCommand(CZynBoardIPCSock::kCmdConnect);
  second.OnInput();
  EXPECT_TRUE(Sent().empty());
}

// Converts a loopback port into the form the socket table uses, so that rows can describe the
// sockets of this test.
peer::Endpoint EndpointOf(int port) {
  const sockaddr_in addr = Loopback(port);
  peer::Endpoint e;
  peer::Endpoint::From(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, e);
  return e;
}

// The link asks who owns the sender's socket, as seen from its own, and reads only what the
// user's sockets (or root's) sent; the kernel's table is stood in for by one held in memory.
TEST_F(IPCSockTest, OnlyTheUsersOwnSocketsAreHeard) {
  // Two different ids are all that matters here; the gate is told below which one is its own user,
  // so the result does not depend on the account that runs the test.
  constexpr uid_t kOwn = 1000, kOther = 1001;
  enum Remote { kUnconnected, kToTheLink, kElsewhere };
  struct Case {
    const char* what;
    uid_t uid;
    Remote remote;
    bool readable;
    bool heard;
  };
  // Each refused row differs from an accepted one in a single point: the owner, the far end of the
  // sender's socket, or whether the table can be read.
  const Case cases[] = {
      {"the user's socket", kOwn, kUnconnected, true, true},
      {"root's socket", 0, kUnconnected, true, true},
      {"another user's socket", kOther, kUnconnected, true, false},
      {"the user's socket connected to the link", kOwn, kToTheLink, true, true},
      {"a socket connected elsewhere did not send it", kOwn, kElsewhere, true, false},
      {"the table cannot be read", kOwn, kUnconnected, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = std::make_shared<peer::CSocketTable>();
    peer::CSocketTable::Row row;
    // The row describes the real sender, as the gate looks for the address the datagram came from.
    row.local = EndpointOf(peer.Port());
    // For kUnconnected the remote end keeps its default value.
    if (c.remote == kToTheLink) row.remote = EndpointOf(link.LocalPort());
    if (c.remote == kElsewhere) row.remote = EndpointOf(1);
    row.state = c.remote == kUnconnected ? 7 : 1;
    row.uid = c.uid;
    row.inode = 4711;
    table->Add(row);
    // The matching row stays in the table even when it is marked unreadable, so the refusal comes
    // from the failed reading and not from a missing entry.
    table->SetReadable(c.readable);
    // A new gate in every round keeps the table and user of one case from reaching the next.
    auto gate = std::make_shared<peer::CPeerGate>("link", table);
    gate->SetOwnUser(kOwn);
    link.SetPeerGate(gate);
    link.SetStyleCode(20);
    g_bWhiteboardStarted = false;
    testing::internal::CaptureStdout();  // the refusal's log line
    Deliver("#Zyn@Start");
    testing::internal::GetCapturedStdout();
    // Checked from both sides: a message that is heard sets the flag and is answered, a refused
    // one does neither.
    EXPECT_EQ(g_bWhiteboardStarted.load(), c.heard);
    EXPECT_EQ(Sent(), c.heard ? std::vector<std::string>{"#Zyn@Connect@StyleETPD"} : std::vector<std::string>{});
  }
}

TEST_F(IPCSockTest, BoundToLoopbackOnly) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(link.GetFd(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  // INADDR_LOOPBACK is in host byte order, so the bound address is converted before the
  // comparison.
  EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
}

}  // namespace
