// The whole driver around one tool under test: a private X server, an install folder that also
// holds the staged pictures and catalogs, board-sim, board-server reading its boards from the
// simulator, and a stand-in for the whiteboard application on the local link.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "InstallTree.h"
#include "Sockets.h"
#include "Xvfb.h"

class ToolRig {
 public:
  ToolRig();
  // Xvfb up and answering, install folder ready, whiteboard port bound.
  bool Ok() const;
  const std::string& Display() const { return m_X.Display(); }
  InstallTree& Tree() { return m_Tree; }
  UdpPeer& Whiteboard() { return m_Whiteboard; }
  int Port() const { return m_Port; }

  // board-sim, then board-server connected to it; false when either does not come up.
  bool StartServer();
  // An extra variable for the next StartServer (a test catalogue: BOARD_DRIVER_BOARDS).
  void SetServerEnv(const std::string& name, const std::string& value) { m_ServerEnv[name] = value; }
  // Ends board-server (board-sim stays and waits for a new one).
  void StopServer();
  ChildProcess& Server() { return *m_pServer; }
  ChildProcess& Sim() { return *m_pSim; }
  // Plugs a HID board answering with the identification bytes `id` ("E5 AF") and waits until
  // its work thread runs: the style is published and the whiteboard application is told.
  bool PlugBoard(const std::string& id);

  // One ETPD report line for board-sim: pen 1, `status` (0x81 touch, 0x83 up, 0x85 front button,
  // 0x87 back button), the raw board position.
  static std::string Report(int status, int rawX, int rawY);
  void Send(const std::string& simLine);
  // A continuous touch of `reports` reports at one raw position, then the lift.
  void Touch(int rawX, int rawY, int reports);

  // A tool with this rig's environment and the locale `lang`.
  std::unique_ptr<ChildProcess> StartTool(const std::string& program,
                                          const std::string& lang = "zh_CN.UTF-8");

  // Runs a shell command on this display (`timeoutS` at most); its standard output, trimmed.
  std::string OnDisplay(const std::string& command, int timeoutS = 60);
  // The visible windows of a process, as xdotool ids.
  std::vector<std::string> VisibleWindows(pid_t pid);
  // Waits until the process shows at least `count` visible windows; the newest, or "" on time-out.
  std::string WaitForWindows(pid_t pid, size_t count = 1, int timeoutMs = 60000);
  // Focuses a window and types xdotool key names into it ("Tab", "Return", "space").
  void Keys(const std::string& window, const std::string& keys);
  std::string WindowName(const std::string& window);
  // Keeps a PNG of the screen for people to look at, in $E2E_SHOT_DIR, when that is set.
  void KeepShot(const std::string& name);

 private:
  Xvfb m_X;
  InstallTree m_Tree;
  UdpPeer m_Whiteboard;
  int m_Port = 0;
  std::string m_Socket;
  bool m_bDisplayAnswers = false;
  std::unique_ptr<ChildProcess> m_pSim;
  std::unique_ptr<ChildProcess> m_pServer;
  std::map<std::string, std::string> m_ServerEnv;
};

// Polls `condition` every 50 ms for up to `timeoutMs`.
template <typename F>
bool WaitUntil(F condition, int timeoutMs) {
  for (int waited = 0;; waited += 50) {
    if (condition()) return true;
    if (waited >= timeoutMs) return false;
    usleep(50000);
  }
}
