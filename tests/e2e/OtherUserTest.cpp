// Another local user cannot drive this user's daemon: a control-channel client and local-link
// datagrams from a process of "nobody" are refused, with one log line each, and the pen keeps
// drawing. The other user's process is a child of the test that drops to "nobody", so this needs
// the tests to run as root (as in CI); otherwise it is skipped and says why.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "OtherUser.h"
#include "ToolRig.h"
#include "XPointer.h"

#include <X11/X.h>  // last: it defines None, which gtest uses as a name

namespace {

enum TopicAnswer { kAccepted = 1, kClosed = 2, kOther = 3, kNoConnect = 4 };

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Opens the control channel with the topic "Orient", as a tool would; what the server answers.
// Plain system calls: this also runs in the forked child.
int SayTopic(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(port);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return kNoConnect;
  const char topic[] = "Orient";
  unsigned char message[1 + 4 + sizeof topic - 1] = {10, sizeof topic - 1, 0, 0, 0};
  for (size_t i = 0; i + 1 < sizeof topic; ++i) message[5 + i] = static_cast<unsigned char>(topic[i]);
  (void)!send(fd, message, sizeof message, MSG_NOSIGNAL);
  pollfd p{fd, POLLIN, 0};
  int answer = kOther;
  if (poll(&p, 1, 10000) == 1) {
    unsigned char reply = 0;
    const ssize_t n = recv(fd, &reply, 1, 0);
    answer = n == 1 && reply == 10 ? kAccepted : n <= 0 ? kClosed : kOther;
  }
  close(fd);
  return answer;
}

int CountOf(const std::vector<std::string>& seen, const std::string& text) {
  return static_cast<int>(std::count(seen.begin(), seen.end(), text));
}

TEST(OtherUser, IsRefusedOnTheControlChannelAndTheLinkAndThePenKeepsWorking) {
  const std::string why = OtherUser::WhyNot();
  if (!why.empty()) {
    std::printf("skipped: %s\n", why.c_str());
    GTEST_SKIP() << why;
  }
  ToolRig rig;
  ASSERT_TRUE(rig.Ok());
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();
  const std::string connect = "#Zyn@Connect@StyleETPD";
  const int port = rig.Port();

  // The test's own user gets in: the check below can tell an answer from a refusal.
  ASSERT_EQ(kAccepted, SayTopic(port)) << rig.Server().Output();

  // The other user: two control connections, then link datagrams ("Start" is answered with
  // "Connect", "StartDual" would take the second pen) from one socket, which stays open while the
  // server reads them.
  OtherUser other([port] {
    const int first = SayTopic(port), second = SayTopic(port);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in link = Loopback(9999);
    for (const char* text : {"#Zyn@Start", "#Zyn@StartDual:5000", "#Zyn@Start"})
      if (sendto(fd, text, strlen(text), 0, reinterpret_cast<sockaddr*>(&link), sizeof link) < 0) return 9;
    return first * 10 + second;
  });
  EXPECT_EQ(kClosed * 10 + kClosed, other.Result(30000)) << "1 accepted, 2 closed, 3 other, 4 no connect\n"
                                                          << rig.Server().Output();

  // The pen still draws with the X pointer (no calibration run, no dual mode was started); the
  // server has read the other user's datagrams by now or reads them before ours below.
  const std::string down = ToolRig::Report(0x81, 8000, 8000);
  ASSERT_TRUE(WaitUntil([&] {
    rig.Send(down);
    return (QueryPointer(rig.Display()).mask & Button1Mask) != 0;
  }, 15000)) << rig.Server().Output();
  rig.Send(ToolRig::Report(0x83, 8000, 8000));
  EXPECT_TRUE(WaitUntil([&] { return (QueryPointer(rig.Display()).mask & Button1Mask) == 0; }, 15000));

  // Our own "Start" after theirs: its "Connect" is the only one; theirs would have come first.
  const int before = CountOf(rig.Whiteboard().Seen(), connect);
  ASSERT_TRUE(rig.Whiteboard().SendTo(9999, "#Zyn@Start"));
  ASSERT_TRUE(rig.Whiteboard().WaitFor(connect, 15000)) << rig.Server().Output();
  while (!rig.Whiteboard().Receive(0).empty()) {
  }
  EXPECT_EQ(before + 1, CountOf(rig.Whiteboard().Seen(), connect)) << rig.Server().Output();
  other.Release();

  // One line per refused user and door, however many attempts. The lines were written before the
  // refusals took effect, but reach the test through a reader thread that a loaded machine delays.
  rig.Server().WaitFor("control channel: refused", 15000);
  rig.Server().WaitFor("link: refused", 15000);
  const std::string out = rig.Server().Output();
  const std::string who = "of user " + std::to_string(OtherUser::Uid());
  int controlLines = 0, linkLines = 0;
  for (const std::string& line : rig.Server().Lines()) {
    if (line.find(who) == std::string::npos) continue;
    controlLines += line.find("control channel: refused") != std::string::npos;
    linkLines += line.find("link: refused") != std::string::npos;
  }
  EXPECT_EQ(1, controlLines) << out;
  EXPECT_EQ(1, linkLines) << out;
  // Only the test's own connection reached the toolkit's server.
  EXPECT_EQ(1, rig.Server().Count("OnAcceptConnection")) << out;
}

}  // namespace
