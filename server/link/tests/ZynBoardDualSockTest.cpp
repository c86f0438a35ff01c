#include "ZynBoardDualSock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The whiteboard application's listener on a free loopback port.
class Listener {
 public:
  Listener() {
    m_nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_nFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_nFd, 4);
    socklen_t len = sizeof addr;
    getsockname(m_nFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_nPort = ntohs(addr.sin_port);
  }
  ~Listener() {
    if (m_nPeer >= 0) close(m_nPeer);
    if (m_nFd >= 0) close(m_nFd);
  }
  int Port() const { return m_nPort; }
  bool Accept() {
    if (m_nPeer >= 0) close(m_nPeer);
    m_nPeer = accept(m_nFd, nullptr, nullptr);
    return m_nPeer >= 0;
  }
  void ClosePeer() {
    close(m_nPeer);
    m_nPeer = -1;
  }
  // Exactly `size` bytes, or fewer when the connection ends or 5 s pass without data.
  std::vector<uint8_t> Read(size_t size) {
    std::vector<uint8_t> out;
    while (out.size() < size) {
      pollfd p{m_nPeer, POLLIN, 0};
      if (poll(&p, 1, 5000) != 1) break;
      uint8_t buf[64];
      ssize_t n = recv(m_nPeer, buf, std::min(sizeof buf, size - out.size()), 0);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

 private:
  int m_nFd = -1;
  int m_nPeer = -1;
  int m_nPort = 0;
};

std::vector<uint8_t> LE(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

TEST(DualSock, RecordsArriveAsFiveLittleEndianIntegers) {
  Listener listener;
  CZynBoardDualSock dual;
  ASSERT_TRUE(dual.Connect(listener.Port()));
  ASSERT_TRUE(listener.Accept());
  struct Case {
    int code, x, y;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0, 300, 40, LE({0xFFFFFFFF, 0xFFFFFFFF, 0, 300, 40})},
      {1, 0x01020304, -2, LE({0xFFFFFFFF, 0xFFFFFFFF, 1, 0x01020304, 0xFFFFFFFE})},
      {3, INT_MAX, INT_MIN, LE({0xFFFFFFFF, 0xFFFFFFFF, 3, 0x7FFFFFFF, 0x80000000})},
  };
  for (const Case& c : cases) dual.SendPoint(c.code, c.x, c.y);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(listener.Read(CZynBoardDualSock::kRecordSize), c.bytes);
  }
  EXPECT_EQ(LE({1, 0x01020304}),
            (std::vector<uint8_t>{1, 0, 0, 0, 4, 3, 2, 1}));  // the helper itself is little-endian
}

TEST(DualSock, RefusedOrInvalidPortsLeaveItClosed) {
  int freePort;
  {
    Listener gone;  // a port that just stopped listening refuses
    freePort = gone.Port();
  }
  CZynBoardDualSock dual;
  for (int port : {freePort, 0, -1, 65536, 70000}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(dual.Connect(port));
    EXPECT_FALSE(dual.IsConnected());
    dual.SendPoint(1, 2, 3);  // no connection: nothing to write, no failure
  }
}

TEST(DualSock, ANewConnectReplacesTheOldConnection) {
  Listener first, second;
  CZynBoardDualSock dual;
  ASSERT_TRUE(dual.Connect(first.Port()));
  ASSERT_TRUE(first.Accept());
  ASSERT_TRUE(dual.Connect(second.Port()));
  ASSERT_TRUE(second.Accept());
  EXPECT_TRUE(first.Read(1).empty());  // the old one was closed
  dual.SendPoint(2, 5, 6);
  EXPECT_EQ(second.Read(20), LE({0xFFFFFFFF, 0xFFFFFFFF, 2, 5, 6}));
  dual.Close();
  EXPECT_FALSE(dual.IsConnected());
  EXPECT_TRUE(second.Read(1).empty());
}

TEST(DualSock, APeerThatGoesAwayClosesTheConnectionWithoutSignal) {
  Listener listener;
  CZynBoardDualSock dual;
  ASSERT_TRUE(dual.Connect(listener.Port()));
  ASSERT_TRUE(listener.Accept());
  listener.ClosePeer();
  // The first record may still be accepted by the kernel; the reset ends the connection.
  for (int i = 0; i < 1000 && dual.IsConnected(); ++i) dual.SendPoint(1, i, i);
  EXPECT_FALSE(dual.IsConnected());
}

// A port that listens but never accepts: its accept queue is full, so a new connection's
// handshake is never answered. Holds the sockets that fill it.
class FullListener {
 public:
  FullListener() {
    m_nFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_nFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_nFd, 0);
    socklen_t len = sizeof addr;
    getsockname(m_nFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_nPort = ntohs(addr.sin_port);
    // Connect until one connection stays unanswered.
    for (int i = 0; i < 16; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      m_Fill.push_back(fd);
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 200) == 0) {
        m_bFull = true;
        break;
      }
    }
  }
  ~FullListener() {
    for (int fd : m_Fill) close(fd);
    close(m_nFd);
  }
  int Port() const { return m_nPort; }
  bool Full() const { return m_bFull; }

 private:
  int m_nFd = -1;
  int m_nPort = 0;
  bool m_bFull = false;
  std::vector<int> m_Fill;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// "StartDual" datagrams aimed at a port that never accepts: neither the connects (main loop)
// nor the records (work thread) wait for it, and the connection is given up after its time-out.
TEST(DualSock, APortThatNeverAcceptsHoldsUpNobody) {
  FullListener port;
  ASSERT_TRUE(port.Full());
  CZynBoardDualSock dual(300);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(dual.Connect(port.Port()));
  for (int i = 0; i < 100; ++i) dual.SendPoint(1, i, i);
  EXPECT_LT(SecondsSince(start), 0.2);  // a connect used to wait 0.3 s here, five times
  EXPECT_EQ(CZynBoardDualSock::State::kConnecting, dual.Poll());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(CZynBoardDualSock::State::kClosed, dual.Poll());
  EXPECT_FALSE(dual.IsConnected());
  dual.SendPoint(1, 2, 3);
  EXPECT_LT(SecondsSince(start), 0.1);
}

// Records made before the peer accepted go out first, in order, once it has.
TEST(DualSock, RecordsMadeWhileConnectingArriveInOrder) {
  Listener listener;
  CZynBoardDualSock dual;
  ASSERT_TRUE(dual.Connect(listener.Port()));
  dual.SendPoint(0, 1, 2);
  dual.SendPoint(1, 3, 4);
  ASSERT_TRUE(listener.Accept());
  EXPECT_TRUE(dual.IsConnected());
  dual.SendPoint(2, 5, 6);
  EXPECT_EQ(listener.Read(60), [] {
    auto out = LE({0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 2, 0xFFFFFFFF, 0xFFFFFFFF, 1, 3, 4});
    auto last = LE({0xFFFFFFFF, 0xFFFFFFFF, 2, 5, 6});
    out.insert(out.end(), last.begin(), last.end());
    return out;
  }());
}

}  // namespace

namespace {

// A peer that accepts and never reads: the connection is given up after some thousand
// records, and no record holds the sender up much longer than the send time-out.
TEST(DualSock, APeerThatNeverReadsIsGivenUpSoon) {
  Listener listener;
  CZynBoardDualSock dual;
  ASSERT_TRUE(dual.Connect(listener.Port()));
  ASSERT_TRUE(listener.Accept());
  int sent = 0;
  auto longest = std::chrono::steady_clock::duration::zero();
  for (; sent < 100000 && dual.IsConnected(); ++sent) {
    const auto start = std::chrono::steady_clock::now();
    dual.SendPoint(1, sent, sent);
    longest = std::max(longest, std::chrono::steady_clock::now() - start);
  }
  EXPECT_FALSE(dual.IsConnected());
  EXPECT_LT(sent, 15000) << "records held for a peer that never reads";
  EXPECT_LT(longest, std::chrono::milliseconds(1000));
}

}  // namespace
