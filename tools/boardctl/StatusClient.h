// board-ctl's end of the control channel: the toolkit's IPC wire protocol spoken over a plain
// loopback socket, so that the program needs neither a display nor the toolkit. Every wait is
// bounded.
#pragma once

#include <cstdint>
#include <string>

class CStatusClient {
 public:
  enum class Result { Ok, NotRunning, NoAnswer, Refused, Lost };

  explicit CStatusClient(int waitMs = 3000) : m_WaitMs(waitMs) {}
  ~CStatusClient();
  CStatusClient(const CStatusClient&) = delete;
  CStatusClient& operator=(const CStatusClient&) = delete;

  // Connects to 127.0.0.1:port and opens topic.
  Result Connect(int port, const std::string& topic);
  // A request for item; its answer's bytes in out.
  Result Request(const std::string& item, std::string& out);
  Result StartAdvise(const std::string& item);
  // The next advise's data, waiting up to waitMs: Ok, NoAnswer (nothing yet) or Lost.
  Result ReadAdvise(std::string& data, int waitMs);
  void Close();

 private:
  struct Message {
    std::uint8_t code = 0;
    std::string item;
    std::string data;
  };
  bool Send(const std::string& bytes);
  // Reads one whole message; NoAnswer when none began within waitMs.
  Result ReadMessage(Message& m, int waitMs);
  bool ReadBytes(void* buf, std::size_t n, long long deadlineMs, bool& timedOut);
  bool ReadField(std::string& out, long long deadlineMs, bool& timedOut);
  bool WaitReadable(long long deadlineMs);

  int m_WaitMs;
  int m_Fd = -1;
};
