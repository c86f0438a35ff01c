// Second-user connection: TCP to a port on 127.0.0.1 that the whiteboard application names,
// carrying the second pen's pointer records (20 bytes: -1, -1, code, x, y as little-endian int32).
//
// Connect and Close run on the main thread, SendPoint on the work thread; one lock covers the
// socket. Connect never waits: it starts the connection, and whoever uses the socket next
// (SendPoint, IsConnected) finishes it without waiting, or gives it up once the time-out given
// to the constructor has passed. Records made meanwhile wait (up to kMaxHeldRecords) and go out
// first once the connection stands.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

class CZynBoardDualSock {
 public:
  enum { kRecordSize = 20 };
  enum { kDefaultConnectTimeoutMs = 1000, kSendTimeoutMs = 200, kMaxHeldRecords = 64 };
  // Bytes of records the connection may hold for a peer that does not read them (the kernel
  // doubles it): without a cap a loopback connection grows to over a megabyte, minutes of stale
  // pointer records, before a peer that stopped reading is noticed.
  enum { kSendBufferBytes = 8192 };

  explicit CZynBoardDualSock(int connectTimeoutMs = kDefaultConnectTimeoutMs);
  virtual ~CZynBoardDualSock();
  CZynBoardDualSock(const CZynBoardDualSock&) = delete;
  CZynBoardDualSock& operator=(const CZynBoardDualSock&) = delete;

  enum class State { kClosed, kConnecting, kConnected };

  // Closes any earlier connection and starts a new one; false when the port is outside
  // 1..65535 or the connection was refused at once.
  bool Connect(int port);
  // Finishes a started connection if it is there, without waiting.
  State Poll();
  // code: 0 down, 1 move, 2 up, 3 double tap; x and y in screen pixels.
  void SendPoint(int code, int x, int y);
  void Close();
  bool IsConnected();

  static void EncodeRecord(int code, int x, int y, uint8_t out[kRecordSize]);

 private:
  void CloseLocked();
  State PollLocked();
  // Writes whole records; on a failure the connection is closed.
  void SendLocked(const uint8_t* data, size_t size);

  const int m_nConnectTimeoutMs;
  std::mutex m_Lock;
  int m_nFd = -1;
  bool m_bConnecting = false;
  int m_nPort = 0;
  std::chrono::steady_clock::time_point m_Deadline;
  std::vector<uint8_t> m_Held;  // records made while connecting
};
