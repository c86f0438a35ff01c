// Who owns a local socket: the seam to the kernel's socket table.
//
// A loopback client's user cannot be asked of the socket itself (SO_PEERCRED is for Unix sockets
// only), but the kernel lists every TCP and UDP socket of the network namespace with its owner's
// user id in /proc/net/tcp, tcp6, udp and udp6. The table is read afresh for every question, so
// a socket that is gone is never mistaken for one that was there a moment ago.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace peer {

enum class Proto { Tcp, Udp };

// An IPv4 or IPv6 address and port; IPv4 is kept in its IPv6-mapped form (::ffff:a.b.c.d), which
// is also how a dual-stack socket talking to 127.0.0.1 appears in the table.
struct Endpoint {
  std::array<std::uint8_t, 16> addr{};
  std::uint16_t port = 0;

  // False for a family other than AF_INET / AF_INET6.
  static bool From(const sockaddr* sa, socklen_t len, Endpoint& out);
  bool IsAny() const;  // :: or ::ffff:0.0.0.0
  bool operator==(const Endpoint& o) const { return addr == o.addr && port == o.port; }
  std::string Text() const;
};

class ISocketOwners {
 public:
  virtual ~ISocketOwners() = default;
  // The owners of the sockets that can be the other end of a socket of ours at `ours`, talking
  // to `theirs`: for TCP the socket whose local end is `theirs` and remote end `ours`; for UDP
  // every socket bound to `theirs` (exactly, or the wildcard address on that port) that is not
  // connected elsewhere. Only sockets some process still holds count. False when the table
  // cannot be read.
  virtual bool Owners(Proto proto, const Endpoint& theirs, const Endpoint& ours,
                      std::vector<uid_t>& uids) = 0;
};

// The real table, read from `dir` ("/proc/net"; tests hand a folder with files in its format)
// into a CSocketTable, which answers. Tests and fuzz targets that only need the answers fill a
// CSocketTable themselves.
class CProcSocketOwners : public ISocketOwners {
 public:
  explicit CProcSocketOwners(std::string dir = "/proc/net") : m_Dir(std::move(dir)) {}
  bool Owners(Proto proto, const Endpoint& theirs, const Endpoint& ours,
              std::vector<uid_t>& uids) override;

 private:
  std::string m_Dir;
};

}  // namespace peer
