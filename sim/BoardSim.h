// board-sim: plays USB boards for board-server over a Unix socket, following a script read from
// standard input. One board at a time; a serial board is a pseudo-terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "SimScript.h"

class CBoardSim {
 public:
  explicit CBoardSim(std::string socketPath);
  ~CBoardSim();
  CBoardSim(const CBoardSim&) = delete;
  CBoardSim& operator=(const CBoardSim&) = delete;

  // Serves until "quit" or the end of the script; the process exit code.
  int Run();

 private:
  struct Board {
    const SimKind* kind = nullptr;
    uint16_t vendorId = 0, productId = 0;
    std::string product;  // USB product name
    int dev = 0;
    uint8_t id0 = 0, id1 = 0;
    int master = -1;  // serial: the board's end of the pseudo-terminal
    int slaveHold =
        -1;  // serial: kept open so the board end never reads an error before the server opens
    std::string tty;
    bool IsSerial() const;
    bool IsCamera() const;
  };

  // A reply rule: a write that starts with `prefix` makes the board send `reply`.
  struct Rule {
    std::vector<uint8_t> prefix;
    std::vector<uint8_t> reply;
    bool raw = false;
  };

  bool Listen();
  int PollTimeout() const;
  void RunCommands();
  void Execute(const SimCommand& command);
  void Plug(const SimCommand& command);
  void Unplug(bool announce);
  // The board sends bytes: framed as a report (report identifier 02 and the length in front on a
  // HID board) or, with raw, as one HID input report exactly as given. Serial boards get both
  // on the line as they are.
  void Report(const std::vector<uint8_t>& bytes, bool raw, const char* verb);
  // USB device, USB interface and, for a camera, its video device.
  enum class Node { kDevice, kInterface, kVideo };
  void SendBoardEvent(const char* action, Node node);
  void SendLine(const std::string& line);

  void AcceptClient();
  void DropClient();
  // Watchers (a second program with the same simulated boards, e.g. a camera viewer) connect to
  // the socket path + ".watch": they get every line the server gets, but their writes drive no
  // board and their coming and going changes nothing for the server.
  void AcceptWatcher();
  void OnWatcherReadable(int fd);
  std::string BoardEventLine(const char* action, Node node) const;
  static void SendTo(int fd, const std::string& line, bool wait);
  void OnClientReadable();
  void OnClientLine(const std::string& line);
  void OnStdinReadable();
  void OnBoardReadable();
  void BoardReceived(const std::vector<uint8_t>& bytes, size_t payloadOffset);
  void SendInput(const std::vector<uint8_t>& report);

  std::string m_strSocketPath;
  int m_nListen = -1;
  int m_nClient = -1;
  int m_nWatchListen = -1;
  std::vector<int> m_Watchers;
  std::string m_LastCamera;  // the camera's latest command line, for a watcher that comes later
  bool m_bStdinOpen = true;
  bool m_bQuit = false;
  std::string m_StdinBuffer;
  std::string m_ClientBuffer;
  std::deque<SimCommand> m_Pending;
  std::chrono::steady_clock::time_point m_WaitUntil;
  std::unique_ptr<Board> m_pBoard;
  std::vector<Rule> m_Rules;
  std::string m_strCameraDriver;  // the script's last "driver" line, for cameras plugged from now on
  int m_nNextDev = 1;
};
