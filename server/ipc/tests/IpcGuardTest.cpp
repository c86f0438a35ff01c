// The loopback guard alone, with a plain Unix socket playing the toolkit's server: what it does
// with a client that stops reading once the toolkit has closed its end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "IpcGuard.h"
#include "TempDir.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int ListenUnix(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int GuardPort(const CIpcGuard& guard) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(guard.ListenFd(), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// A client with a small receive buffer that has said its topic and then reads nothing.
int ConnectIdleClient(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  const std::string topic = "Orient";
  std::vector<std::uint8_t> msg = {10, static_cast<std::uint8_t>(topic.size()), 0, 0, 0};
  msg.insert(msg.end(), topic.begin(), topic.end());
  EXPECT_EQ(static_cast<ssize_t>(msg.size()), send(fd, msg.data(), msg.size(), MSG_NOSIGNAL));
  return fd;
}

// The toolkit's side takes the connect message the guard passed on (a Unix socket closed with
// unread input resets its peer, and what it wrote may be lost).
int AcceptToolkit(int server) {
  pollfd p{server, POLLIN, 0};
  if (poll(&p, 1, 3000) != 1) return -1;
  const int fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
  char buf[64];
  p = {fd, POLLIN, 0};
  if (fd < 0 || poll(&p, 1, 3000) != 1 || recv(fd, buf, 11, MSG_WAITALL) != 11) return -1;
  return fd;
}

// Reads until the end of the stream or the time is up; true at the end of the stream. Counts
// the bytes read.
bool ReadsToEnd(int fd, int ms, std::size_t& bytes) {
  bytes = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[65536];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return true;
    bytes += static_cast<std::size_t>(n);
  }
  return false;
}

TEST(IpcGuard, ClientThatStopsReadingAfterTheToolkitClosedIsDroppedWithoutSpinning) {
  TempDir dir;
  const std::string path = dir.File("ipc.sock");
  const int server = ListenUnix(path);
  ASSERT_GE(server, 0);
  CIpcGuard guard;
  CIpcGuard::Limits limits;
  limits.closeFlushMs = 1500;
  limits.maxToClient = 64 * 1024 * 1024;
  ASSERT_TRUE(guard.Start(0, path, limits));

  const int client = ConnectIdleClient(GuardPort(guard));
  ASSERT_GE(client, 0);
  const int toolkit = AcceptToolkit(server);
  ASSERT_GE(toolkit, 0);
  // More output than the sockets on the way hold (a loopback TCP send buffer grows to 4 MB),
  // under the guard's cap for a slow client; then the toolkit goes.
  const std::vector<char> output(12 * 1024 * 1024, 'x');
  std::size_t sent = 0;
  while (sent < output.size()) {
    const ssize_t n = send(toolkit, output.data() + sent, output.size() - sent, MSG_NOSIGNAL);
    ASSERT_GT(n, 0);
    sent += static_cast<std::size_t>(n);
  }
  close(toolkit);

  // The guard now waits for the client; it must not burn a core doing so.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double cpu = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_LT(ProcessCpuSeconds() - cpu, 0.2);

  // Past the deadline for the rest, the client's connection ends: what still sits in the
  // sockets arrives, the rest was dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  std::size_t bytes = 0;
  EXPECT_TRUE(ReadsToEnd(client, 5000, bytes));
  EXPECT_LT(bytes, output.size());
  close(client);
  close(server);
  guard.Stop();
}

TEST(IpcGuard, ClientThatReadsGetsTheToolkitsLastOutput) {
  TempDir dir;
  const std::string path = dir.File("ipc.sock");
  const int server = ListenUnix(path);
  ASSERT_GE(server, 0);
  CIpcGuard guard;
  ASSERT_TRUE(guard.Start(0, path));
  const int client = ConnectIdleClient(GuardPort(guard));
  ASSERT_GE(client, 0);
  const int toolkit = AcceptToolkit(server);
  ASSERT_GE(toolkit, 0);
  const std::string goodbye = "goodbye";
  ASSERT_EQ(static_cast<ssize_t>(goodbye.size()),
            send(toolkit, goodbye.data(), goodbye.size(), MSG_NOSIGNAL));
  close(toolkit);
  std::string got;
  char buf[64];
  pollfd p{client, POLLIN, 0};
  while (poll(&p, 1, 3000) == 1) {
    const ssize_t n = recv(client, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(goodbye, got);
  close(client);
  close(server);
}

}  // namespace
