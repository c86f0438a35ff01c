// Datagrams from any local program into the local link, through its real socket: the link reads
// one with OnInput as the main loop does, parses it and acts (work commands, flags, answers).
// The whiteboard application's side is a socket of this process, so the link's answers are read
// back and checked: framed, never longer than a datagram the link may send.
//
// Who sent a datagram is looked up in a socket table held in memory (CSocketTable), as the kernel
// would list this process's sockets, with one of them listed as another user's: reading
// /proc/net/udp for every datagram made the target ten times slower. The stranger's datagrams
// must be refused before the link reads them.
//
// Input: the announced style code, then datagrams, each a length byte and that many bytes; a
// length byte with bit 7 set sends the datagram (of the low 7 bits' length) from the stranger.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "Globals.h"
#include "NullBoardApp.h"
#include "SocketTable.h"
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

bool g_bFromStranger = false;  // the datagram being handled was sent by the stranger

class WatchedLink : public CZynBoardIPCSock {
 public:
  using CZynBoardIPCSock::CZynBoardIPCSock;
  void OnReceive(const char* text) override {
    if (g_bFromStranger) abort();  // another user's datagram got past the gate
    CZynBoardIPCSock::OnReceive(text);
  }
};

// The table's line for a socket of this process, bound and not connected, as `uid`'s.
peer::CSocketTable::Row Listed(int fd, uid_t uid) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  peer::CSocketTable::Row row;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 ||
      !peer::Endpoint::From(reinterpret_cast<sockaddr*>(&a), n, row.local))
    abort();
  row.proto = peer::Proto::Udp;
  row.state = 7;
  row.uid = uid;
  row.inode = static_cast<unsigned long>(fd) + 1;
  return row;
}

struct Rig {
  int app = BoundUdp();       // the whiteboard application's socket
  int sender = BoundUdp();    // any local program of the user
  int stranger = BoundUdp();  // a program of another user
  std::shared_ptr<peer::CSocketTable> table = std::make_shared<peer::CSocketTable>();
  WatchedLink link{0, PortOf(app)};
  CheckingApp board;
  Rig() {
    const uid_t own = geteuid();
    table->Add(Listed(app, own));
    table->Add(Listed(sender, own));
    table->Add(Listed(stranger, own == 1000 ? 1001 : 1000));
    auto gate = std::make_shared<peer::CPeerGate>("link", table);
    gate->SetOwnUser(own);
    link.SetPeerGate(gate);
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
    const uint8_t head = in.Byte();
    g_bFromStranger = head & 0x80;
    const std::string datagram = in.Take(head & 0x7F);
    if (sendto(g_bFromStranger ? rig.stranger : rig.sender, datagram.data(), datagram.size(), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
      abort();
    rig.link.OnInput();
  }
  g_bFromStranger = false;
  CheckAnswers(rig.app);
  return 0;
}
