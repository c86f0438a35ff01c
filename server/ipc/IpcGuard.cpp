#include "IpcGuard.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <list>
#include <vector>

#include "Log.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Client input is not read while this much checked input waits for the toolkit.
constexpr std::size_t kMaxToServer = 256 * 1024;
// Clients in all states; beyond it new clients are closed at once.
constexpr std::size_t kMaxClients = 64;
// AcceptClient: a client of another user, already closed.
constexpr int kRefused = -2;

struct Session {
  int tcp = -1;
  int unixFd = -1;
  bool first = true;          // the connect message has not been seen yet
  bool serverClosed = false;  // the toolkit closed its end: flush, then close
  Clock::time_point deadline;  // for the connect message, then for the rest after serverClosed
  Clock::time_point holdUntil{};  // nothing goes to the client before this
  Bytes fromClient;  // bytes of a message not yet complete
  Bytes toServer;    // whole, checked messages for the toolkit
  Bytes toClient;    // the toolkit's output for the client
};

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void CloseSession(Session& s) {
  CloseFd(s.tcp);
  CloseFd(s.unixFd);
}

// Writes as much of buf as the socket takes now; false on a broken socket.
bool Flush(int fd, Bytes& buf) {
  while (!buf.empty()) {
    const ssize_t n = send(fd, buf.data(), buf.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      buf.erase(buf.begin(), buf.begin() + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// Appends what the socket has now; false at end of stream or on an error.
bool ReadSome(int fd, Bytes& buf) {
  std::uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      buf.insert(buf.end(), chunk, chunk + n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

int ConnectUnix(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void RefuseClient(Session& s) {
  const std::uint8_t fail = ipcwire::kFail;
  (void)!send(s.tcp, &fail, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  CloseSession(s);
}

// Moves the whole messages at the front of fromClient to toServer; false when the client must go.
// The topic of a complete connect message (code, 32-bit length, text).
std::string ConnectTopic(const Bytes& message) {
  if (message.size() < 5) return std::string();
  return std::string(message.begin() + 5, message.end());
}

bool TakeMessages(Session& s, const std::string& serverPath, const ipcwire::Limits& limits,
                  const std::string& holdTopic, int holdMs) {
  for (;;) {
    std::size_t length = 0;
    const ipcwire::Check c =
        ipcwire::CheckClientMessage(s.fromClient.data(), s.fromClient.size(), s.first, limits, length);
    if (c == ipcwire::Check::Incomplete) return true;
    if (c == ipcwire::Check::Invalid) {
      zlog::Trace("IPC", "control channel: malformed message, client dropped");
      if (s.first) RefuseClient(s);
      return false;
    }
    if (s.first) {
      s.unixFd = ConnectUnix(serverPath);
      if (s.unixFd < 0) {
        zlog::Error("control channel: server socket unreachable (%s)", std::strerror(errno));
        RefuseClient(s);
        return false;
      }
      s.first = false;
      const Bytes connect(s.fromClient.begin(), s.fromClient.begin() + length);
      if (holdMs > 0 && ConnectTopic(connect) == holdTopic)
        s.holdUntil = Clock::now() + std::chrono::milliseconds(holdMs);
    }
    s.toServer.insert(s.toServer.end(), s.fromClient.begin(), s.fromClient.begin() + length);
    s.fromClient.erase(s.fromClient.begin(), s.fromClient.begin() + length);
  }
}

}  // namespace

CIpcGuard::~CIpcGuard() { Stop(); }

bool CIpcGuard::Start(int port, const std::string& serverPath, const Limits& limits) {
  Stop();
  m_ServerPath = serverPath;
  m_Limits = limits;
  m_ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_ListenFd < 0) return false;
  const int one = 1;
  setsockopt(m_ListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (port < 0 || port > 65535 ||
      bind(m_ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(m_ListenFd, SOMAXCONN) != 0 || pipe2(m_WakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    zlog::Error("control channel: cannot listen on 127.0.0.1:%d (%s)", port, std::strerror(errno));
    CloseFd(m_ListenFd);
    return false;
  }
  m_Thread = std::thread(&CIpcGuard::Run, this);
  return true;
}

void CIpcGuard::Stop() {
  if (m_Thread.joinable()) {
    const char c = 0;
    (void)!write(m_WakeFds[1], &c, 1);
    m_Thread.join();
  }
  CloseFd(m_ListenFd);
  CloseFd(m_WakeFds[0]);
  CloseFd(m_WakeFds[1]);
}

int CIpcGuard::AcceptClient() {
  sockaddr_storage theirs{}, ours{};
  socklen_t theirsLen = sizeof theirs, oursLen = sizeof ours;
  const int fd = accept4(m_ListenFd, reinterpret_cast<sockaddr*>(&theirs), &theirsLen,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return -1;
  const bool admitted =
      getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursLen) == 0 && m_pGate &&
      m_pGate->Admit(peer::Proto::Tcp, reinterpret_cast<sockaddr*>(&theirs), theirsLen,
                     reinterpret_cast<sockaddr*>(&ours), oursLen);
  if (admitted) return fd;
  close(fd);
  return kRefused;
}

void CIpcGuard::SetHold(const std::string& topic, int ms) {
  std::lock_guard<std::mutex> lock(m_HoldMutex);
  m_HoldTopic = topic;
  m_HoldMs = ms;
}

void CIpcGuard::Run() {
  std::list<Session> sessions;
  std::vector<pollfd> fds;
  for (;;) {
    // Poll set: wake pipe, listener, then tcp and Unix socket of each session.
    fds.assign({{m_WakeFds[0], POLLIN, 0}, {m_ListenFd, POLLIN, 0}});
    int timeoutMs = -1;
    const Clock::time_point now = Clock::now();
    for (Session& s : sessions) {
      const bool held = now < s.holdUntil;
      short tcpEvents = 0;
      if (!s.serverClosed && s.toServer.size() < kMaxToServer) tcpEvents |= POLLIN;
      if (!s.toClient.empty() && !held) tcpEvents |= POLLOUT;
      short unixEvents = 0;
      if (s.unixFd >= 0 && !s.serverClosed) unixEvents |= POLLIN;
      if (s.unixFd >= 0 && !s.toServer.empty()) unixEvents |= POLLOUT;
      fds.push_back({s.tcp, tcpEvents, 0});
      fds.push_back({s.unixFd, unixEvents, 0});
      if (held) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(s.holdUntil - now).count();
        const int ms = static_cast<int>(std::max<long long>(1, left));
        timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
      }
      if (s.first || s.serverClosed) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(s.deadline - now).count();
        const int ms = static_cast<int>(std::max<long long>(0, left));
        timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
      }
    }
    if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) {
      zlog::Error("control channel: poll failed (%s)", std::strerror(errno));
      break;
    }
    if (fds[0].revents) {
      // Stopping: what the toolkit wrote before (its goodbye to the client) still goes out.
      for (Session& s : sessions) {
        if (s.unixFd >= 0) ReadSome(s.unixFd, s.toClient);
        Flush(s.tcp, s.toClient);
      }
      break;
    }

    std::string holdTopic;
    int holdMs = 0;
    {
      std::lock_guard<std::mutex> lock(m_HoldMutex);
      holdTopic = m_HoldTopic;
      holdMs = m_HoldMs;
    }
    std::size_t i = 2;
    for (auto it = sessions.begin(); it != sessions.end(); i += 2) {
      Session& s = *it;
      const short tcpRev = fds[i].revents;
      const short unixRev = fds[i + 1].revents;
      bool keep = true;
      if (unixRev & (POLLIN | POLLHUP | POLLERR)) {
        if (!ReadSome(s.unixFd, s.toClient)) {
          // A closed socket stays readable (POLLHUP) whatever is asked for: keeping it in the
          // poll set would wake this thread at once, again and again, while the client does not
          // read. What is left for the client gets a deadline.
          CloseFd(s.unixFd);
          s.toServer.clear();
          s.serverClosed = true;
          s.deadline = std::max(Clock::now(), s.holdUntil) + std::chrono::milliseconds(m_Limits.closeFlushMs);
        }
      }
      if (keep && s.unixFd >= 0 && (unixRev & POLLOUT)) keep = Flush(s.unixFd, s.toServer);
      if (keep && (tcpRev & (POLLIN | POLLHUP | POLLERR)) && !s.serverClosed) {
        keep = ReadSome(s.tcp, s.fromClient) &&
               TakeMessages(s, m_ServerPath, m_Limits.message, holdTopic, holdMs);
        // Pass on what is complete at once rather than waiting for the next round.
        if (keep && s.unixFd >= 0) keep = Flush(s.unixFd, s.toServer);
      }
      if (keep && Clock::now() >= s.holdUntil) keep = Flush(s.tcp, s.toClient);
      if (keep && s.toClient.size() > m_Limits.maxToClient) {
        zlog::Trace("IPC", "control channel: client does not read, dropped");
        keep = false;
      }
      if (keep && s.serverClosed && s.toClient.empty()) keep = false;
      if (keep && s.first && Clock::now() >= s.deadline) {
        zlog::Trace("IPC", "control channel: client silent, dropped");
        keep = false;
      }
      if (keep && s.serverClosed && Clock::now() >= s.deadline) {
        zlog::Trace("IPC", "control channel: client does not take the last output, dropped");
        keep = false;
      }
      if (!keep) {
        CloseSession(s);
        it = sessions.erase(it);
      } else {
        ++it;
      }
    }

    if (fds[1].revents & POLLIN) {
      for (;;) {
        const int fd = AcceptClient();
        if (fd == kRefused) continue;
        if (fd < 0) break;
        if (sessions.size() >= kMaxClients) {
          close(fd);
          continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Too many clients that have not said their topic: the oldest of them goes.
        const auto waiting = std::count_if(sessions.begin(), sessions.end(),
                                           [](const Session& s) { return s.first; });
        if (static_cast<std::size_t>(waiting) >= m_Limits.maxWaitingClients) {
          auto oldest = std::find_if(sessions.begin(), sessions.end(),
                                     [](const Session& s) { return s.first; });
          CloseSession(*oldest);
          sessions.erase(oldest);
        }
        Session s;
        s.tcp = fd;
        s.deadline = Clock::now() + std::chrono::milliseconds(m_Limits.connectTimeoutMs);
        sessions.push_back(std::move(s));
      }
    }
  }
  for (Session& s : sessions) CloseSession(s);
}
