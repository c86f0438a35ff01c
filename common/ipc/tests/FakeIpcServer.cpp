/*
 * Plays the server's side of the IPC protocol for one client at a time on a loopback port. A
 * single thread polls the listening socket and the current connection, answers requests, then
 * sends what the test has queued. Advise and Drop do not touch the socket: they leave work under
 * the mutex, and the loop collects it on a later pass. A message is one code byte, followed, where
 * it carries text, by a four-byte length, lowest byte first, and the text.
 */
#include "FakeIpcServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

// One recv may bring only part of the data, so it repeats until n bytes are in. A closed
// connection (0) and an error (-1) both give false.
bool ReadAll(int fd, void* buf, std::size_t n) {
  auto* p = static_cast<std::uint8_t*>(buf);
  while (n > 0) {
    const ssize_t got = recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool ReadString(int fd, std::string& out) {
  std::uint8_t len[4];
  if (!ReadAll(fd, len, 4)) return false;
  // Bytes 6, 0, 0, 0 give 6. The top byte is widened first, as shifting it as an int could reach
  // the sign bit.
  const std::uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | std::uint32_t(len[3]) << 24;
  if (n > 4096) return false;
  out.assign(n, '\0');
  return n == 0 || ReadAll(fd, &out[0], n);
}

void PutString(std::vector<std::uint8_t>& m, const std::string& s) {
  const auto n = static_cast<std::uint32_t>(s.size());
  for (int i = 0; i < 4; ++i) m.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  m.insert(m.end(), s.begin(), s.end());
}

// Without MSG_NOSIGNAL, writing to a client that has left would raise SIGPIPE and end the test
// program.
void SendBytes(int fd, const std::vector<std::uint8_t>& m) {
  (void)!send(fd, m.data(), m.size(), MSG_NOSIGNAL);
}

}  // namespace

FakeIpcServer::FakeIpcServer(int port) {
  m_ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(m_ListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(m_ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(m_ListenFd, 4) != 0 ||
      getsockname(m_ListenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(m_ListenFd);
    m_ListenFd = -1;
    return;
  }
  m_Port = ntohs(addr.sin_port);
  // Started last, because Run uses the listening socket. After a failed bind there is no thread
  // and Listening is false.
  m_Thread = std::thread(&FakeIpcServer::Run, this);
}

FakeIpcServer::~FakeIpcServer() {
  m_Stop = true;
  if (m_Thread.joinable()) m_Thread.join();
  if (m_ListenFd >= 0) close(m_ListenFd);
}

std::vector<std::string> FakeIpcServer::Log() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Log;
}

void FakeIpcServer::Record(const std::string& entry) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Log.push_back(entry);
}

void FakeIpcServer::Advise(const std::string& item) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Advises.push_back(item);
}

void FakeIpcServer::Drop() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_DropRequested = true;
}

void FakeIpcServer::Run() {
  int fd = -1;
  while (!m_Stop) {
    // While no client is connected fd is -1, which poll skips, leaving its revents at 0.
    pollfd p[2] = {{m_ListenFd, POLLIN, 0}, {fd, POLLIN, 0}};
    poll(p, 2, 10);
    if (p[0].revents & POLLIN) {
      if (fd >= 0) close(fd);
      fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      std::uint8_t code = 0;
      std::string topic;
      if (fd >= 0 && ReadAll(fd, &code, 1) && code == 10 && ReadString(fd, topic)) {
        Record("connect:" + topic);
        SendBytes(fd, {10});
      }
      // p[1] was polled for the previous connection, so its events must not be applied to the new
      // one.
      continue;
    }
    if (fd >= 0 && (p[1].revents & (POLLIN | POLLHUP))) {
      std::uint8_t code = 0;
      std::string item;
      if (!ReadAll(fd, &code, 1)) {
        close(fd);
        fd = -1;
        continue;
      }
      if (code == 4 && ReadString(fd, item)) {
        Record("start:" + item);
        if (!m_IgnoreStarts) SendBytes(fd, {static_cast<std::uint8_t>(m_RefuseStarts ? 9 : 4)});
      } else if (code == 7 && ReadString(fd, item)) {
        Record("stop:" + item);
        SendBytes(fd, {7});
      } else if (code == 11) {
        Record("disconnect");
        close(fd);
        fd = -1;
      }
    }
    std::vector<std::string> advises;
    bool drop = false;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      advises.swap(m_Advises);
      drop = m_DropRequested;
      m_DropRequested = false;
    }
    // The queue is already emptied, so advises queued while no client is connected are discarded.
    if (fd < 0) continue;
    for (const std::string& item : advises) {
      std::vector<std::uint8_t> m{6};
      PutString(m, item);
      m.push_back(20);
      PutString(m, std::string("fin\0", 4));
      SendBytes(fd, m);
    }
    // Comes after the advises, so those collected in the same pass still reach the client.
    if (drop) {
      SendBytes(fd, {11});
      close(fd);
      fd = -1;
    }
  }
  if (fd >= 0) close(fd);
}
