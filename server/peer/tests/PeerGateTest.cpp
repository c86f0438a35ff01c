/*
 * Tests the gate first on tables written in the kernel's format, then on the live table with real
 * loopback sockets. Written tables go into a temporary folder given to CProcSocketOwners, so
 * parsing, matching and the decision are exercised together. The live tests use sockets of this
 * process and, through OtherUser, of a second user. Calls expected to refuse run under a stdout
 * capture, because the refusal's log line appears there.
 */
#include "PeerGate.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "OtherUser.h"
#include "TempDir.h"

namespace {

using peer::CPeerGate;
using peer::CProcSocketOwners;
using peer::Endpoint;
using peer::Proto;

// The reader drops the first line of each file unparsed, so without this title the first row would
// be lost.
const char kTitle[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// One row as the kernel prints it.
std::string Row(const std::string& local, const std::string& remote, const char* state, unsigned uid,
                unsigned long inode) {
  // The buffer also has room for IPv6 rows, whose two endpoints take 37 characters each.
  char line[256];
  std::snprintf(line, sizeof line,
                "   0: %s %s %s 00000000:00000000 00:00000000 00000000 %5u        0 %lu 1 0000000000000000\n",
                local.c_str(), remote.c_str(), state, uid, inode);
  return line;
}

// Goes through Endpoint::From, so the tests compare table text with an address converted the way a
// real sockaddr is.
Endpoint V4(const char* ip, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, ip, &a.sin_addr);
  a.sin_port = htons(static_cast<uint16_t>(port));
  Endpoint e;
  Endpoint::From(reinterpret_cast<sockaddr*>(&a), sizeof a, e);
  return e;
}

// Fixed ids given to the gate with SetOwnUser, so the results on written tables do not depend on
// who runs the tests.
constexpr unsigned kOwn = 1000, kOther = 1001;
// 127.0.0.1 as the kernel prints it, and the ports: our 4869 (0x1305) and 9999 (0x270F), theirs
// 40000 (0x9C40).
const std::string kLo = "0100007F", kAny = "00000000", kLo6 = "0000000000000000FFFF00000100007F";
const std::string kTheirs = kLo + ":9C40", kOurs = kLo + ":1305", kLink = kLo + ":270F";

// One table and the expected answer: rows go into the file named by file, and what is printed when
// the expectation fails.
struct Case {
  const char* what;
  Proto proto;
  const char* file;
  std::string rows;
  bool admitted;
};

TEST(PeerGate, DecidesByTheOwnerInTheKernelsTable) {
  // The rows without a holder carry user 0, which the gate would let in, so they are refused only
  // because matching drops them first. In the shared-port case the lookup returns 1000 and 1001,
  // and the second id alone causes the refusal. The client on IPv6 has its row in tcp6 although
  // the question is asked with IPv4 addresses.
  const Case cases[] = {
      {"own user's client", Proto::Tcp, "tcp", Row(kTheirs, kOurs, "01", kOwn, 11), true},
      {"root's client", Proto::Tcp, "tcp", Row(kTheirs, kOurs, "01", 0, 11), true},
      {"another user's client", Proto::Tcp, "tcp", Row(kTheirs, kOurs, "01", kOther, 11), false},
      {"our own accepted end is not the client", Proto::Tcp, "tcp", Row(kOurs, kTheirs, "01", kOwn, 11), false},
      {"TIME_WAIT shows user 0 but is nobody's", Proto::Tcp, "tcp", Row(kTheirs, kOurs, "06", 0, 0), false},
      {"orphaned socket, no holder", Proto::Tcp, "tcp", Row(kTheirs, kOurs, "04", 0, 0), false},
      {"client on IPv6, v4-mapped", Proto::Tcp, "tcp6",
       Row(kLo6 + ":9C40", kLo6 + ":1305", "01", kOwn, 11), true},
      {"nothing in the table", Proto::Tcp, "tcp", "", false},
      {"own datagram socket", Proto::Udp, "udp", Row(kTheirs, kAny + ":0000", "07", kOwn, 11), true},
      {"own socket bound to the wildcard", Proto::Udp, "udp", Row(kAny + ":9C40", kAny + ":0000", "07", kOwn, 11), true},
      {"own socket connected to the link", Proto::Udp, "udp", Row(kTheirs, kLink, "01", kOwn, 11), true},
      {"socket connected elsewhere cannot have sent it", Proto::Udp, "udp",
       Row(kTheirs, kLo + ":1000", "01", kOwn, 11), false},
      {"another user's datagram socket", Proto::Udp, "udp", Row(kTheirs, kAny + ":0000", "07", kOther, 11), false},
      {"port shared with another user (SO_REUSEADDR)", Proto::Udp, "udp",
       Row(kTheirs, kAny + ":0000", "07", kOwn, 11) + Row(kAny + ":9C40", kAny + ":0000", "07", kOther, 12), false},
      {"another port", Proto::Udp, "udp", Row(kLo + ":9C41", kAny + ":0000", "07", kOwn, 11), false},
      {"dual-stack socket on ::", Proto::Udp, "udp6",
       Row(std::string(32, '0') + ":9C40", std::string(32, '0') + ":0000", "07", kOwn, 11), true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // All four files exist in every case, and those not under test hold just the title, so an
    // admission can come only from the case's own rows.
    for (const char* name : {"tcp", "tcp6", "udp", "udp6"}) {
      std::ofstream f(dir.Path() + "/" + name);
      f << kTitle;
      if (std::string(name) == c.file) f << c.rows;
    }
    // A new gate for each case, so no record of logged refusals carries over.
    CPeerGate gate("test", std::make_shared<CProcSocketOwners>(dir.Path()));
    gate.SetOwnUser(kOwn);
    // The port must agree with the rows: a TCP row matches only if its remote end is ours exactly,
    // and a connected UDP row only if its peer is.
    const Endpoint ours = V4("127.0.0.1", c.proto == Proto::Tcp ? 4869 : 9999);
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.admitted, gate.Admit(c.proto, V4("127.0.0.1", 40000), ours)) << c.what;
    testing::internal::GetCapturedStdout();
  }
}

// With no file to open the lookup returns false, which must refuse the peer and use the log line
// for an unknown owner.
TEST(PeerGate, UnreadableTableRefuses) {
  CPeerGate gate("test", std::make_shared<CProcSocketOwners>("/nonexistent"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(gate.Admit(Proto::Udp, V4("127.0.0.1", 40000), V4("127.0.0.1", 9999)));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("not in the kernel's socket table"));
}

// Two users are refused, one of them many times, and the log must hold one line for each. There is
// no udp6 file here, which the lookup tolerates.
TEST(PeerGate, LogsOneLinePerUser) {
  TempDir dir;
  {
    // The inner block closes the stream, so the rows are on disk before the gate reads the file.
    std::ofstream f(dir.Path() + "/udp");
    f << kTitle << Row(kTheirs, kAny + ":0000", "07", kOther, 11)
      << Row(kLo + ":9C41", kAny + ":0000", "07", kOther + 1, 12);
  }
  CPeerGate gate("link", std::make_shared<CProcSocketOwners>(dir.Path()));
  gate.SetOwnUser(kOwn);
  testing::internal::CaptureStdout();
  // Port 40000 is 9C40, the row of user 1001: the first refusal is logged and the other 49 are
  // silent.
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(gate.Admit(Proto::Udp, V4("127.0.0.1", 40000), V4("127.0.0.1", 9999)));
  // Port 40001 is 9C41, the row of user 1002, whose first refusal gets a line even though another
  // user's was already logged.
  EXPECT_FALSE(gate.Admit(Proto::Udp, V4("127.0.0.1", 40001), V4("127.0.0.1", 9999)));
  const std::string out = testing::internal::GetCapturedStdout();
  int lines = 0;
  for (char ch : out) lines += ch == '\n';
  EXPECT_EQ(2, lines) << out;
  EXPECT_NE(std::string::npos, out.find("link: refused 127.0.0.1:40000 of user 1001")) << out;
  EXPECT_NE(std::string::npos, out.find("of user 1002")) << out;
}

// ---- the real table ----

int BoundUdp(sockaddr_in& addr) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return -1;
  return fd;
}

// Uses the default lookup in /proc/net and the default own user, so sockets made by this process
// must be let in.
TEST(PeerGate, RealTableKnowsOurOwnSockets) {
  CPeerGate gate("test");
  // TCP: a connection to a listener of ours.
  sockaddr_in server{};
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  server.sin_family = AF_INET;
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof server;
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&server), sizeof server));
  // The kernel completes a loopback connection into the backlog, so connect below returns before
  // accept is called and one thread can play both ends.
  ASSERT_EQ(0, listen(listener, 1));
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&server), &len));
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&server), sizeof server));
  sockaddr_in theirs{}, ours{};
  socklen_t theirsLen = sizeof theirs, oursLen = sizeof ours;
  const int accepted = accept(listener, reinterpret_cast<sockaddr*>(&theirs), &theirsLen);
  ASSERT_GE(accepted, 0);
  // The connection's own local address is asked for, since a TCP row must match at both ends.
  getsockname(accepted, reinterpret_cast<sockaddr*>(&ours), &oursLen);
  EXPECT_TRUE(gate.Admit(Proto::Tcp, reinterpret_cast<sockaddr*>(&theirs), theirsLen,
                         reinterpret_cast<sockaddr*>(&ours), oursLen));
  // Seen as another user's, the same client is refused: the table was really consulted.
  CPeerGate strict("test");
  strict.SetOwnUser(geteuid() + 4242);
  testing::internal::CaptureStdout();
  // Run as root, the client belongs to user 0 and is admitted whatever the own user is, so the
  // expected answer is true then and false otherwise.
  EXPECT_EQ(geteuid() == 0, strict.Admit(Proto::Tcp, reinterpret_cast<sockaddr*>(&theirs), theirsLen,
                                         reinterpret_cast<sockaddr*>(&ours), oursLen));
  testing::internal::GetCapturedStdout();
  close(accepted);
  close(client);
  close(listener);

  // UDP: a sender of ours; once it is closed, its port is nobody's.
  sockaddr_in sender{}, link{};
  const int fd = BoundUdp(sender);
  const int linkFd = BoundUdp(link);
  ASSERT_GE(fd, 0);
  // The sender was never connected, so its row has remote port 0 and matches any socket of ours.
  EXPECT_TRUE(gate.Admit(Proto::Udp, reinterpret_cast<sockaddr*>(&sender), sizeof sender,
                         reinterpret_cast<sockaddr*>(&link), sizeof link));
  // Closing removes the row, and since the table is read anew for each question the same address
  // is now refused.
  close(fd);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(gate.Admit(Proto::Udp, reinterpret_cast<sockaddr*>(&sender), sizeof sender,
                          reinterpret_cast<sockaddr*>(&link), sizeof link));
  testing::internal::GetCapturedStdout();
  close(linkFd);
}

// Needs a second account to run a job under; where OtherUser gives a reason why not, the test is
// skipped with that reason.
TEST(PeerGate, RealTableRefusesAnotherUsersSocket) {
  const std::string why = OtherUser::WhyNot();
  if (!why.empty()) GTEST_SKIP() << why;
  sockaddr_in link{};
  const int linkFd = BoundUdp(link);
  ASSERT_GE(linkFd, 0);
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  // The child reports its port as the job's result would not hold it: through its own pipe.
  OtherUser other([&] {
    sockaddr_in mine{};
    const int fd = BoundUdp(mine);
    // The exit values tell the failures apart: 1 for no socket, 2 for a port not written whole.
    if (fd < 0) return 1;
    // The port stays in network byte order all the way, so it can be put straight into sin_port
    // below. The socket is left open, because a closed one would have no row to find.
    const uint16_t port = mine.sin_port;
    return write(pipeFds[1], &port, sizeof port) == sizeof port ? 0 : 2;
  });
  // Success is checked before reading: this process still holds the pipe's write end, so a read
  // with nothing written would block instead of reporting the end.
  ASSERT_EQ(0, other.Result(10000));
  uint16_t port = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof port), read(pipeFds[0], &port, sizeof port));
  close(pipeFds[0]);
  close(pipeFds[1]);
  sockaddr_in theirs{};
  theirs.sin_family = AF_INET;
  theirs.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  theirs.sin_port = port;
  CPeerGate gate("link");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(gate.Admit(Proto::Udp, reinterpret_cast<sockaddr*>(&theirs), sizeof theirs,
                          reinterpret_cast<sockaddr*>(&link), sizeof link));
  const std::string out = testing::internal::GetCapturedStdout();
  // The user id in the line shows that the socket was found and refused for its owner, not for
  // being unknown.
  EXPECT_NE(std::string::npos, out.find("of user " + std::to_string(OtherUser::Uid()))) << out;
  close(linkFd);
}

}  // namespace
