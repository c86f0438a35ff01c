// A board simulator inside the test process, speaking board-sim's socket protocol (SimProtocol.h).
// Unlike board-sim it can fall silent (no reports, no answer to the start command), as a hung
// board does, and it stamps each report with the time it left, for latency measurements.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimBoardPeer {
 public:
  // Listens on the Unix socket `socketPath`; the server connects when started with
  // BOARD_SIM_SOCKET set to it.
  explicit SimBoardPeer(std::string socketPath);
  ~SimBoardPeer();
  SimBoardPeer(const SimBoardPeer&) = delete;
  SimBoardPeer& operator=(const SimBoardPeer&) = delete;

  bool Ok() const { return m_nListen >= 0; }
  bool WaitConnected(int timeoutMs);

  // Plugs a board: kind "hid" (1314:1001) or "serial" (10C4:1320, a pseudo-terminal); id0 id1
  // are its answer to the start command. One board at a time.
  bool Plug(const std::string& kind, uint8_t id0 = 0xE5, uint8_t id1 = 0xA5);
  // Plugs a board with other USB ids (a board of an extra catalogue).
  bool PlugIds(const std::string& kind, uint16_t vendorId, uint16_t productId);
  void Unplug();
  // Sends one report; returns CLOCK_MONOTONIC in nanoseconds taken just before it left, or -1.
  int64_t Report(const std::vector<uint8_t>& bytes);
  // Sends one whole HID input report (report identifier in byte 0), as board-sim's "raw" does.
  int64_t RawReport(const std::vector<uint8_t>& bytes);
  // A board that does not answer ignores the start command.
  void SetAnswering(bool on) { m_bAnswering = on; }
  // Start commands the server sent to the current board.
  int StartCommands() const { return m_nStarts; }
  // A reply rule in board-sim's script form, "when HEX ... send HEX ...": every later write of
  // a HID board that starts with the bytes before "send" (the write as board-sim prints it,
  // prefix included) makes the board send the bytes after it as a report. False for a line of
  // another form. Rules stay across Unplug and Plug.
  bool AddRule(const std::string& whenLine);
  void ForgetRules();
  // Waits until at least `count` start commands arrived.
  bool WaitStartCommands(int count, int timeoutMs);

  static int64_t NowNs();

 private:
  void Loop();
  void OnClientLine(const std::string& line);
  void OnBoardBytes(const uint8_t* data, size_t length, size_t payloadOffset);
  void SendEvent(const char* action, bool interface);
  bool SendLine(const std::string& line);

  std::string m_Path;
  int m_nListen = -1;
  std::atomic<int> m_nClient{-1};
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bAnswering{true};
  std::atomic<int> m_nStarts{0};
  struct Rule {
    std::vector<uint8_t> prefix;
    std::vector<uint8_t> reply;
  };
  std::mutex m_RuleMutex;
  std::vector<Rule> m_Rules;

  std::mutex m_Mutex;  // the board and every write to the socket or the line
  bool m_bPlugged = false;
  bool m_bSerial = false;
  int m_nDev = 0;
  uint8_t m_Id[2] = {0xE5, 0xA5};
  uint16_t m_nVendor = 0;  // 0: the kind's default ids
  uint16_t m_nProduct = 0;
  std::atomic<int> m_nMaster{-1};
  int m_nSlaveHold = -1;
  std::string m_Tty;
};
