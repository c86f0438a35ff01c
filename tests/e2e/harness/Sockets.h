// Loopback sockets that stand in for the whiteboard application in tests.
#pragma once

#include <string>
#include <vector>

// A UDP socket bound to 127.0.0.1:port (the whiteboard application's end of the local link).
class UdpPeer {
 public:
  explicit UdpPeer(int port);
  ~UdpPeer();
  bool Ok() const { return m_Fd >= 0; }
  // One datagram, or an empty string after timeoutMs.
  std::string Receive(int timeoutMs);
  // Receives until a datagram equal to `text` arrives; false on time-out.
  bool WaitFor(const std::string& text, int timeoutMs);
  bool SendTo(int port, const std::string& text);
  const std::vector<std::string>& Seen() const { return m_Seen; }

 private:
  int m_Fd = -1;
  std::vector<std::string> m_Seen;
};

// A TCP listener on 127.0.0.1 with an ephemeral port; accepts one connection.
class TcpListener {
 public:
  // receiveBuffer > 0: the accepted connection's receive buffer in bytes, small for a peer that
  // stops reading and should soon hold up its sender.
  explicit TcpListener(int receiveBuffer = 0);
  ~TcpListener();
  int Port() const { return m_Port; }
  bool Accept(int timeoutMs);
  // Reads exactly n bytes from the accepted connection; empty on time-out or close.
  std::string ReadExactly(size_t n, int timeoutMs);
  // Reads and drops until the peer closes the connection; false on time-out.
  bool WaitClosed(int timeoutMs);

 private:
  int m_Fd = -1;
  int m_Conn = -1;
  int m_Port = 0;
};

// One record of the whiteboard application's second-user connection: code (0 down, 1 move,
// 2 up) and the screen position.
struct SecondUserRecord {
  int code, x, y;
};
// Reads up to `n` records (20 bytes each: -1, -1, code, x, y); fewer on time-out or a record of
// another form.
std::vector<SecondUserRecord> ReadSecondUserRecords(TcpListener& connection, size_t n, int timeoutMs = 5000);

// True when nobody holds UDP port `port` on 127.0.0.1.
bool UdpPortFree(int port);

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeTcpPort();
