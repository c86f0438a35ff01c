// A control-channel server written by hand for the client's tests: it runs on its own thread,
// answers the toolkit's IPC protocol and records what the client asked for.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeIpcServer {
 public:
  // Listens on 127.0.0.1:port (0: any free port).
  explicit FakeIpcServer(int port = 0);
  ~FakeIpcServer();

  bool Listening() const { return m_ListenFd >= 0; }
  int Port() const { return m_Port; }
  void RefuseStarts(bool refuse) { m_RefuseStarts = refuse; }
  // A stuck server: start requests are read but never answered.
  void IgnoreStarts(bool ignore) { m_IgnoreStarts = ignore; }

  // What the client sent: "connect:<topic>", "start:<item>", "stop:<item>", "disconnect".
  std::vector<std::string> Log();
  // Sends an advise with item and "fin\0" to the client.
  void Advise(const std::string& item);
  // Sends the disconnect message and closes the connection.
  void Drop();

 private:
  void Run();
  void Record(const std::string& entry);

  int m_ListenFd = -1;
  int m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::atomic<bool> m_RefuseStarts{false};
  std::atomic<bool> m_IgnoreStarts{false};
  std::mutex m_Mutex;
  std::vector<std::string> m_Log;
  std::vector<std::string> m_Advises;  // waiting to be sent
  bool m_DropRequested = false;
  std::thread m_Thread;
};
