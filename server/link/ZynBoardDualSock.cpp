/*
 * Turns pointer events into fixed-size records and writes them to a loopback TCP stream. Connect
 * only starts the handshake; each later Poll, IsConnected or SendPoint goes through PollLocked,
 * which moves the connection on to connected or closed. The state lies in two members: no
 * descriptor means closed, and a descriptor with m_bConnecting set means the handshake is still
 * pending. Methods ending in Locked expect the caller to hold m_Lock, which is not recursive, so
 * they must not call the public ones.
 */
#include "ZynBoardDualSock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Log.h"

namespace {

// Shifts an unsigned copy, so the bytes do not depend on the host's byte order: -2 becomes
// 0xFFFFFFFE and is written as FE FF FF FF.
void PutLE32(uint8_t* out, int value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Where a non-blocking connect stands, without waiting: 1 done, 0 still going, -1 failed.
int ConnectProgress(int fd) {
  pollfd p{fd, POLLOUT, 0};
  int n;
  do {
    n = poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (n == 0) return 0;
  // Being ready is not yet success: a refused handshake also ends the poll, and only SO_ERROR
  // tells the two apart.
  int error = 0;
  socklen_t len = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0 ? 1 : -1;
}

}  // namespace

CZynBoardDualSock::CZynBoardDualSock(int connectTimeoutMs)
    : m_nConnectTimeoutMs(connectTimeoutMs < 0 ? 0 : connectTimeoutMs) {}

CZynBoardDualSock::~CZynBoardDualSock() { Close(); }

void CZynBoardDualSock::EncodeRecord(int code, int x, int y, uint8_t out[kRecordSize]) {
  PutLE32(out, -1);
  PutLE32(out + 4, -1);
  PutLE32(out + 8, code);
  PutLE32(out + 12, x);
  PutLE32(out + 16, y);
}

bool CZynBoardDualSock::Connect(int port) {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Runs before the port check, so even a rejected port ends the earlier connection and drops the
  // records held for it.
  CloseLocked();
  if (port < 1 || port > 65535) {
    zlog::Message("dual: port %d out of range, not connected", port);
    return false;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // Started, not waited for: the caller is the main loop (or holds the report lock), and a
  // port that never accepts must not hold up either.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    zlog::Message("dual: cannot connect to port %d (%s)", port, strerror(errno));
    close(fd);
    return false;
  }
  m_nFd = fd;
  m_nPort = port;
  m_bConnecting = true;
  m_Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nConnectTimeoutMs);
  // A loopback handshake may already be over here, so a refusal can still be reported as false by
  // this call.
  return PollLocked() != State::kClosed;
}

CZynBoardDualSock::State CZynBoardDualSock::Poll() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return PollLocked();
}

CZynBoardDualSock::State CZynBoardDualSock::PollLocked() {
  if (m_nFd < 0) return State::kClosed;
  if (!m_bConnecting) return State::kConnected;
  const int progress = ConnectProgress(m_nFd);
  // The deadline counts only while the handshake is pending; one that completed late, before
  // anybody polled, is still taken.
  if (progress == 0 && std::chrono::steady_clock::now() < m_Deadline) return State::kConnecting;
  if (progress <= 0) {
    zlog::Message("dual: cannot connect to port %d", m_nPort);
    CloseLocked();
    return State::kClosed;
  }
  // Records go out blocking but bounded; each is sent at once.
  fcntl(m_nFd, F_SETFL, fcntl(m_nFd, F_GETFL) & ~O_NONBLOCK);
  // 200 ms gives 200000 microseconds; tv_usec must stay below one million, so the constant has to
  // stay under 1000.
  timeval tv{0, kSendTimeoutMs * 1000};
  setsockopt(m_nFd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int sendBuffer = kSendBufferBytes;
  setsockopt(m_nFd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  int one = 1;
  setsockopt(m_nFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  m_bConnecting = false;
  // The records are moved out first because SendLocked may fail and call CloseLocked, which clears
  // m_Held while its bytes would still be in use.
  std::vector<uint8_t> held;
  held.swap(m_Held);
  if (!held.empty()) SendLocked(held.data(), held.size());
  return m_nFd >= 0 ? State::kConnected : State::kClosed;
}

void CZynBoardDualSock::SendPoint(int code, int x, int y) {
  uint8_t record[kRecordSize];
  EncodeRecord(code, x, y, record);
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    switch (PollLocked()) {
      case State::kConnecting:
        // The limit is 64 * 20 = 1280 bytes. Once it is reached the newest records are dropped and
        // the oldest kept.
        if (m_Held.size() < static_cast<size_t>(kMaxHeldRecords) * kRecordSize)
          m_Held.insert(m_Held.end(), record, record + kRecordSize);
        break;
      case State::kConnected:
        SendLocked(record, sizeof record);
        break;
      case State::kClosed:
        break;
    }
  }
  zlog::Out("%d (%d, %d)\n", code, x, y);
}

void CZynBoardDualSock::SendLocked(const uint8_t* data, size_t size) {
  size_t done = 0;
  while (m_nFd >= 0 && done < size) {
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process. When the send time-out runs out, a short count makes the loop try the rest, and a
    // failure ends the connection.
    ssize_t n = send(m_nFd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A lost peer, or a record cut short, which would shift every later one: give up.
      zlog::Message("dual: connection lost (%s)", n < 0 ? strerror(errno) : "closed");
      CloseLocked();
      break;
    }
    done += static_cast<size_t>(n);
  }
}

void CZynBoardDualSock::Close() {
  std::lock_guard<std::mutex> lock(m_Lock);
  CloseLocked();
}

// Can be called in any state; resetting the descriptor keeps a second call from closing a number
// the system has since given to something else.
void CZynBoardDualSock::CloseLocked() {
  if (m_nFd >= 0) close(m_nFd);
  m_nFd = -1;
  m_bConnecting = false;
  m_Held.clear();
}

bool CZynBoardDualSock::IsConnected() { return Poll() == State::kConnected; }
