// A client of the control channel that writes the toolkit's IPC messages by hand, so that tests
// can also send what a well-behaved client never would. Its socket never blocks: replies are
// awaited with PumpUntil while the server's event loop runs on the same thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RawIpcClient {
 public:
  RawIpcClient() = default;
  ~RawIpcClient();
  RawIpcClient(const RawIpcClient&) = delete;
  RawIpcClient& operator=(const RawIpcClient&) = delete;

  // TCP connect to host:port; false when refused.
  bool Open(int port, const char* host = "127.0.0.1");
  // Open, then the connect message; true when the server acknowledges the topic.
  bool Connect(int port, const std::string& topic);
  // StartAdvise / StopAdvise: the server's answer (true when accepted).
  bool StartAdvise(const std::string& item) { return Ask(4, item, 4); }
  bool StopAdvise(const std::string& item) { return Ask(7, item, 7); }
  // A request with format byte 20: the reply's data, or false when the server refuses.
  bool Request(const std::string& item, std::string& reply, int limitMs = 5000);
  void SendDisconnect();
  void SendRaw(const std::vector<std::uint8_t>& bytes);
  void Close();

  struct Advise {
    std::string item;
    int format = -1;
    std::string data;
  };
  // Waits for an advise; false when none arrives or another message comes.
  bool ReadAdvise(Advise& out, int limitMs = 5000);
  // Waits for one byte from the server.
  bool ReadByte(std::uint8_t& out, int limitMs = 5000);
  // Waits until the server has closed the connection (bytes before the end are kept).
  bool WaitClosed(int limitMs = 5000);
  // Bytes received and not yet consumed.
  const std::vector<std::uint8_t>& Pending() const { return m_In; }
  int Fd() const { return m_Fd; }

  static std::vector<std::uint8_t> Message(std::uint8_t code, const std::string& text);
  static void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v);

 private:
  bool Ask(std::uint8_t code, const std::string& item, std::uint8_t okReply);
  void Receive();
  bool Need(std::size_t n, int limitMs);

  int m_Fd = -1;
  bool m_Eof = false;
  std::vector<std::uint8_t> m_In;
};
