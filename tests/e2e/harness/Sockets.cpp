/*
 * Gives tests the far end of loopback UDP and TCP links, with poll putting a time limit on the
 * waits. A UdpPeer binds in its constructor and logs each datagram it takes in, matched or not. A
 * TcpListener gets its port in the constructor; Accept must succeed before ReadExactly or
 * WaitClosed, which both consume bytes of the same connection. ReadSecondUserRecords cuts that
 * stream into records through ReadExactly.
 */
#include "Sockets.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A hang-up or socket error also counts as readable, so the recv that follows reports it. Time-out
// and a failed poll both give false.
bool Readable(int fd, int timeoutMs) {
  struct pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}
}  // namespace

UdpPeer::UdpPeer(int port) {
  m_Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(m_Fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(port);
  if (bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(m_Fd);
    m_Fd = -1;
  }
}

UdpPeer::~UdpPeer() {
  if (m_Fd >= 0) close(m_Fd);
}

// An empty datagram gives the same result as a time-out and is not logged in m_Seen.
std::string UdpPeer::Receive(int timeoutMs) {
  if (m_Fd < 0 || !Readable(m_Fd, timeoutMs)) return "";
  char buf[2048];
  ssize_t n = recv(m_Fd, buf, sizeof buf, 0);
  if (n <= 0) return "";
  m_Seen.emplace_back(buf, static_cast<size_t>(n));
  return m_Seen.back();
}

bool UdpPeer::WaitFor(const std::string& text, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now()).count());
    // The cast truncates, so 0.6 ms left becomes 0, and the clock may pass the end after the
    // loop's test. At least 1 ms is passed because a negative time would make poll wait without
    // limit.
    if (Receive(left > 0 ? left : 1) == text) return true;
  }
  return false;
}

bool UdpPeer::SendTo(int port, const std::string& text) {
  sockaddr_in a = Loopback(port);
  return sendto(m_Fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
         static_cast<ssize_t>(text.size());
}

TcpListener::TcpListener(int receiveBuffer) {
  m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before listen, so the accepted connection has it from its first byte.
  if (receiveBuffer > 0) setsockopt(m_Fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // Port 0 lets the kernel choose; getsockname writes the choice back into the address. If a step
  // fails, Port() stays 0.
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  if (bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_Fd, 4) == 0 &&
      getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    m_Port = ntohs(a.sin_port);
}

TcpListener::~TcpListener() {
  if (m_Conn >= 0) close(m_Conn);
  if (m_Fd >= 0) close(m_Fd);
}

bool TcpListener::Accept(int timeoutMs) {
  if (m_Fd < 0 || !Readable(m_Fd, timeoutMs)) return false;
  m_Conn = accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
  return m_Conn >= 0;
}

std::string TcpListener::ReadExactly(size_t n, int timeoutMs) {
  std::string out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < n && m_Conn >= 0) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now()).count());
    // All polls share one deadline, so a peer that trickles bytes cannot stretch the wait. Bytes
    // read before a time-out are lost to the caller.
    if (left <= 0 || !Readable(m_Conn, left)) return "";
    char buf[256];
    // Asks for no more than is missing, which leaves the next record's bytes in the socket: with
    // 15 of 20 read, at most 5 are taken.
    ssize_t r = recv(m_Conn, buf, std::min(sizeof buf, n - out.size()), 0);
    if (r <= 0) return "";
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

bool TcpListener::WaitClosed(int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (m_Conn >= 0) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now()).count());
    if (left <= 0 || !Readable(m_Conn, left)) return false;
    char buf[256];
    if (recv(m_Conn, buf, sizeof buf, 0) <= 0) return true;  // what was still unread is dropped
  }
  return false;
}

std::vector<SecondUserRecord> ReadSecondUserRecords(TcpListener& connection, size_t n, int timeoutMs) {
  std::vector<SecondUserRecord> out;
  for (size_t i = 0; i < n; ++i) {
    // The time limit holds for each record: three records at 5000 ms may take up to 15 seconds.
    const std::string bytes = connection.ReadExactly(20, timeoutMs);
    if (bytes.size() != 20) break;
    int32_t v[5];
    memcpy(v, bytes.data(), sizeof v);  // little-endian host
    if (v[0] != -1 || v[1] != -1) break;
    out.push_back({v[2], v[3], v[4]});
  }
  return out;
}

bool UdpPortFree(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a = Loopback(port);
  // Bound without SO_REUSEADDR, so a holder that set the option itself still makes this fail.
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return free;
}

int FreeTcpPort() {
  // The probe closes on return, so nothing reserves the port after that.
  TcpListener probe;
  return probe.Port();
}
