// The kernel's own view of who listens on a TCP port, to check what address a program bound.
#pragma once

#include <string>
#include <vector>

// Local addresses of the sockets listening on `port`, as /proc/net/tcp and /proc/net/tcp6 spell
// them ("0100007F:1305" is 127.0.0.1:4869; IPv6 listeners have 32 hex digits before the colon).
std::vector<std::string> TcpListenersOn(int port);

// The spelling of 127.0.0.1:port in that table.
std::string LoopbackListener(int port);
