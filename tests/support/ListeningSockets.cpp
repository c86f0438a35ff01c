/*
 * Reads the kernel's IPv4 and IPv6 TCP tables row by row and keeps the local addresses that are in
 * the listening state on the wanted port.
 */
#include "ListeningSockets.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
const char* const kListenState = "0A";

std::string PortHex(int port) {
  char hex[8];
  std::snprintf(hex, sizeof hex, ":%04X", port);
  return hex;
}
}  // namespace

std::vector<std::string> TcpListenersOn(int port) {
  std::vector<std::string> found;
  const std::string want = PortHex(port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // column titles
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // The port is the tail of the local address: 4869 becomes ":1305", which "0100007F:1305"
      // ends with, whatever address precedes it.
      if (state == kListenState && local.size() > want.size() &&
          local.compare(local.size() - want.size(), want.size(), want) == 0)
        found.push_back(local);
    }
  }
  return found;
}

std::string LoopbackListener(int port) { return "0100007F" + PortHex(port); }
