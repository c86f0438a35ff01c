// Datagrams from any local program into the local link, through its real socket: the link reads
// one with OnInput as the main loop does, parses it and acts (work commands, flags, answers).
// The whiteboard application's side is a socket of this process, so the link's answers are read
// back and checked: framed, never longer than a datagram the link may send.
//
// Input: the announced style code, then datagrams, each a length byte and that many bytes.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzSupport.h"
#include "Globals.h"
#include "NullBoardApp.h"
#include "ZynBoardIPCSock.h"

namespace {

// The commands the link asks of the work thread must carry values a work thread can use.
class CheckingApp : public NullBoardApp {
 public:
  bool WorkCommand(int number, int value) override {
    if ((number == 8 || number == 9) && (value < 1 || value > 65535)) abort();
    return true;
  }
};

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

int BoundUdp() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) abort();
  return fd;
}

int PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

struct Rig {
  int app = BoundUdp();     // the whiteboard application's socket
  int sender = BoundUdp();  // any local program
  CZynBoardIPCSock link{0, PortOf(app)};
  CheckingApp board;
  Rig() {
    link.Start();
    if (link.GetFd() < 0) abort();
    SetBoardApp(&board);
  }
};

Rig& TheRig() {
  static Rig* rig = new Rig();  // lives until exit: the link's socket is the process's
  return *rig;
}

// Everything the link sent to the application since the last look.
void CheckAnswers(int fd) {
  char buf[256];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) return;
    if (n > CZynBoardIPCSock::kMaxText || n < 5 || std::memcmp(buf, "#Zyn@", 5) != 0) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietProcess();
  TheRig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Rig& rig = TheRig();
  fuzzsupport::Bytes in(data, size);
  rig.link.SetStyle(static_cast<int>(in.Byte()) - 2);  // -2..253: none, every code, unknown
  g_bWhiteboardStarted = false;
  g_bInBoardFrame = false;
  const sockaddr_in to = Loopback(rig.link.LocalPort());
  for (int i = 0; i < 32 && !in.Empty(); ++i) {
    const std::string datagram = in.Take(in.Byte());
    if (sendto(rig.sender, datagram.data(), datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
      abort();
    rig.link.OnInput();
  }
  CheckAnswers(rig.app);
  return 0;
}
