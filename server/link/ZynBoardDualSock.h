// Second-user connection: TCP to a port on 127.0.0.1 that the whiteboard application names,
// carrying the second pen's pointer records (20 bytes: -1, -1, code, x, y as little-endian int32).
//
// Connect and Close run on the main thread, SendPoint on the work thread; one lock covers the
// socket. A connect waits at most the time-out given to the constructor.
#pragma once

#include <cstdint>
#include <mutex>

class CZynBoardDualSock {
 public:
  enum { kRecordSize = 20 };
  enum { kDefaultConnectTimeoutMs = 1000, kSendTimeoutMs = 200 };

  explicit CZynBoardDualSock(int connectTimeoutMs = kDefaultConnectTimeoutMs);
  virtual ~CZynBoardDualSock();
  CZynBoardDualSock(const CZynBoardDualSock&) = delete;
  CZynBoardDualSock& operator=(const CZynBoardDualSock&) = delete;

  // Closes any earlier connection; false when the port is outside 1..65535, refused or slow.
  bool Connect(int port);
  // code: 0 down, 1 move, 2 up, 3 double tap; x and y in screen pixels.
  void SendPoint(int code, int x, int y);
  void Close();
  bool IsConnected() const;

  static void EncodeRecord(int code, int x, int y, uint8_t out[kRecordSize]);

 private:
  void CloseLocked();

  const int m_nConnectTimeoutMs;
  mutable std::mutex m_Lock;
  int m_nFd = -1;
};
