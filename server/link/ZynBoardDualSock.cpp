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

void PutLE32(uint8_t* out, int value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Waits for a non-blocking connect; true when it completed without error.
bool FinishConnect(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  int n;
  do {
    n = poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  int error = 0;
  socklen_t len = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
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
  // Non-blocking with a bounded wait, so a peer that never answers cannot stall the caller.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (!ok && errno == EINPROGRESS) ok = FinishConnect(fd, m_nConnectTimeoutMs);
  if (!ok) {
    zlog::Message("dual: cannot connect to port %d", port);
    close(fd);
    return false;
  }
  // Records go out blocking but bounded; each is sent at once.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval tv{0, kSendTimeoutMs * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  m_nFd = fd;
  return true;
}

void CZynBoardDualSock::SendPoint(int code, int x, int y) {
  uint8_t record[kRecordSize];
  EncodeRecord(code, x, y, record);
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t done = 0;
    while (m_nFd >= 0 && done < sizeof record) {
      ssize_t n = send(m_nFd, record + done, sizeof record - done, MSG_NOSIGNAL);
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
  zlog::Out("%d (%d, %d)\n", code, x, y);
}

void CZynBoardDualSock::Close() {
  std::lock_guard<std::mutex> lock(m_Lock);
  CloseLocked();
}

void CZynBoardDualSock::CloseLocked() {
  if (m_nFd >= 0) close(m_nFd);
  m_nFd = -1;
}

bool CZynBoardDualSock::IsConnected() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_nFd >= 0;
}
