#include "ZynBoardDualSock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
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

}  // namespace
