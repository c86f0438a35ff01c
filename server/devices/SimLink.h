// The connection to board-sim (see SimProtocol.h): one per process, shared by the simulated device
// I/O and the simulated device-event source. A reader thread takes the simulator's lines apart:
// events go to a queue for the monitor, input reports to the board they belong to.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using SimFields = std::map<std::string, std::string>;

class CCameraScene;

class CSimLink {
 public:
  // The link to the socket named by BOARD_SIM_SOCKET, connected at the first call; null when the
  // variable is unset or the simulator cannot be reached (a later call tries again).
  static CSimLink* Get();

  explicit CSimLink(int fd);
  ~CSimLink();
  CSimLink(const CSimLink&) = delete;
  CSimLink& operator=(const CSimLink&) = delete;

  // Next device event, waiting up to timeoutMs (negative: no limit) or until WakeEvents. 1 with an
  // event, 0 none, -1 when the link is closed and every event has been taken (at once, unless
  // untilWoken: then only after a WakeEvents, as nothing else can come).
  int WaitEvent(int timeoutMs, SimFields* event, bool untilWoken = false);
  // Ends the current (or the next) WaitEvent at once. Any thread.
  void WakeEvents();
  // Forgets the events queued so far: a kernel event monitor hears only what happens after it
  // starts listening.
  void DropEvents();
  // Ends the current (or the next) ReadHid of that board at once, with 0. Any thread.
  void WakeHid(int dev);
  // The devices of a subsystem present now, as event fields without an action, in arrival order.
  std::vector<SimFields> Present(const std::string& subsystem);

  // HID boards: a board number, or -1 when none with these ids is present.
  int OpenHid(uint16_t vendorId, uint16_t productId);
  int ReadHid(int dev, uint8_t* buffer, size_t length, int timeoutMs);
  int WriteHid(int dev, const uint8_t* data, size_t length);
  void CloseHid(int dev);
  // The pseudo-terminal slave of a present serial board with these ids, or empty.
  std::string FindTty(uint16_t vendorId, uint16_t productId);
  // What the camera board whose video node is devnode shows (board-sim's "camera" lines), or null
  // when no such camera is present.
  std::shared_ptr<CCameraScene> CameraScene(const std::string& devnode);

 private:
  struct Board {
    SimFields fields;  // those of its add event
    bool present = true;
    bool open = false;
    bool woken = false;
    std::deque<std::vector<uint8_t>> reports;
  };

  void ReaderLoop();
  void HandleLine(const std::string& line);
  void HandleEvent(SimFields fields);
  void HandleInput(const std::vector<std::string>& words);
  void HandleCamera(const std::vector<std::string>& words);
  void HandleClosed();
  bool SendLine(const std::string& line);
  int FindBoard(const char* kind, uint16_t vendorId, uint16_t productId);

  int m_nFd;
  std::mutex m_SendMutex;
  std::mutex m_Mutex;
  // Apart, so that a report wakes only the reader of its board, not the arrival monitor.
  std::condition_variable m_EventCond;
  std::condition_variable m_ReportCond;
  bool m_bClosed = false;
  bool m_bEventWake = false;
  std::deque<SimFields> m_Events;
  std::vector<std::pair<std::string, SimFields>> m_Present;  // devpath, fields
  std::map<int, Board> m_Boards;
  std::map<int, std::shared_ptr<CCameraScene>> m_Scenes;  // camera boards by board number
  std::thread m_Reader;
};
