/*
 * Loads the kernel's TCP or UDP tables into a new CSocketTable and lets that pick the owners of a
 * peer's socket. Addresses from a sockaddr and from table text are brought to one form, 16 bytes
 * in network order with IPv4 mapped and the port in host order, so both kinds compare directly.
 * Lines that do not parse are left out of the table.
 */
#include "SocketOwners.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "SocketTable.h"

namespace peer {
namespace {

// Bytes 0 to 9 stay zero, 10 and 11 are FF and the last four hold the IPv4 address. The port must
// already be in host order.
Endpoint Mapped(const std::uint8_t v4[4], std::uint16_t port) {
  Endpoint e;
  e.addr[10] = 0xFF;
  e.addr[11] = 0xFF;
  std::memcpy(&e.addr[12], v4, 4);
  e.port = port;
  return e;
}

// "0100007F:1306" (IPv4) or 32 hex digits ":" port (IPv6): the kernel prints each 32-bit word of
// the address as it lies in memory, read as a host number.
bool ParseEndpoint(const std::string& text, Endpoint& out) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string hexAddr = text.substr(0, colon);
  unsigned port = 0;
  // The port is printed as a plain number, so it needs no byte swap: "1305" is 4869.
  if (std::sscanf(text.c_str() + colon + 1, "%x", &port) != 1 || port > 0xFFFF) return false;
  if (hexAddr.size() != 8 && hexAddr.size() != 32) return false;
  std::uint8_t bytes[16] = {};
  const size_t words = hexAddr.size() / 8;
  for (size_t w = 0; w < words; ++w) {
    unsigned value = 0;
    if (std::sscanf(hexAddr.substr(w * 8, 8).c_str(), "%8x", &value) != 1) return false;
    const std::uint32_t word = static_cast<std::uint32_t>(value);
    // Copying the number back as memory undoes the kernel's printing. On a little-endian machine
    // "0100007F" becomes the bytes 7F 00 00 01, which is 127.0.0.1.
    std::memcpy(bytes + w * 4, &word, 4);
  }
  if (words == 1) {
    out = Mapped(bytes, static_cast<std::uint16_t>(port));
  } else {
    std::memcpy(out.addr.data(), bytes, 16);
    out.port = static_cast<std::uint16_t>(port);
  }
  return true;
}

// Splits on white space, so column widths do not matter; the queue pair and the timer pair are one
// word each, joined by a colon. On false, row may be partly overwritten and must not be used.
bool ParseRow(const std::string& line, CSocketTable::Row& row) {
  std::istringstream in(line);
  std::string slot, local, remote, state, queues, timer, retransmits;
  long uid = -1;
  if (!(in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) return false;
  int timeout = 0;
  if (!(in >> timeout >> row.inode)) return false;
  if (uid < 0 || !ParseEndpoint(local, row.local) || !ParseEndpoint(remote, row.remote)) return false;
  row.state = static_cast<int>(std::strtol(state.c_str(), nullptr, 16));
  row.uid = static_cast<uid_t>(uid);
  return true;
}

}  // namespace

bool Endpoint::From(const sockaddr* sa, socklen_t len, Endpoint& out) {
  if (!sa) return false;
  // The length is checked before the cast, so a truncated address is never read past its end.
  if (sa->sa_family == AF_INET && len >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(sa);
    out = Mapped(reinterpret_cast<const std::uint8_t*>(&in4->sin_addr.s_addr), ntohs(in4->sin_port));
    return true;
  }
  if (sa->sa_family == AF_INET6 && len >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    std::memcpy(out.addr.data(), in6->sin6_addr.s6_addr, 16);
    out.port = ntohs(in6->sin6_port);
    return true;
  }
  return false;
}

// The port plays no part. Both wildcards are needed because an IPv4 row is stored mapped and so
// differs from the all-zero IPv6 address.
bool Endpoint::IsAny() const {
  static const Endpoint any6{};
  static const std::uint8_t zero[4] = {0, 0, 0, 0};
  static const Endpoint any4 = Mapped(zero, 0);
  return addr == any6.addr || addr == any4.addr;
}

std::string Endpoint::Text() const {
  // The 8 extra bytes are the two brackets, the colon and a port of up to five digits.
  char text[INET6_ADDRSTRLEN + 8];
  char host[INET6_ADDRSTRLEN] = "?";
  const bool v4 = std::memcmp(addr.data(), Mapped(addr.data() + 12, 0).addr.data(), 12) == 0;
  if (v4)
    inet_ntop(AF_INET, addr.data() + 12, host, sizeof host);
  else
    inet_ntop(AF_INET6, addr.data(), host, sizeof host);
  std::snprintf(text, sizeof text, v4 ? "%s:%u" : "[%s]:%u", host, port);
  return text;
}

bool CProcSocketOwners::Owners(Proto proto, const Endpoint& theirs, const Endpoint& ours,
                               std::vector<uid_t>& uids) {
  uids.clear();
  const char* const tcp[] = {"tcp", "tcp6"};
  const char* const udp[] = {"udp", "udp6"};
  bool readAny = false;
  CSocketTable table;
  // Both families are read, since an IPv4 peer may be using a dual-stack socket that is listed
  // only in the IPv6 file.
  for (const char* name : proto == Proto::Tcp ? tcp : udp) {
    std::ifstream file(m_Dir + "/" + name);
    if (!file) continue;  // tcp6 and udp6 are missing without IPv6
    readAny = true;
    std::string line;
    std::getline(file, line);  // column titles
    // One row serves all lines: a successful parse sets every field except proto, which is fixed
    // here.
    CSocketTable::Row row;
    row.proto = proto;
    while (std::getline(file, line))
      if (ParseRow(line, row)) table.Add(row);
  }
  // One file that opens is enough. An empty table still answers true, with no owners.
  return readAny && table.Owners(proto, theirs, ours, uids);
}

}  // namespace peer
