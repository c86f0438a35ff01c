// The whole driver around a test: a private X server, an install folder that also holds the staged
// pictures and catalogs, a stand-in for the whiteboard application on the local link, board-sim,
// board-server reading its boards from it, and the pointer the board drives (the X server's, or
// the device board-server makes through simulated uinput). Boards are plugged from their family
// description (BoardFamily.h).
#pragma once

#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "BoardFamily.h"
#include "ChildProcess.h"
#include "InstallTree.h"
#include "PointerLog.h"
#include "Sockets.h"
#include "XPointer.h"
#include "Xvfb.h"

struct RigOptions {
  bool watchPointer = true;  // start a pointer log (the tool tests look at windows instead)
  bool uinput = false;       // the daemon's pointer output is simulated uinput
};

class BoardRig {
 public:
  explicit BoardRig(RigOptions options = RigOptions());
  virtual ~BoardRig() = default;
  BoardRig(const BoardRig&) = delete;
  BoardRig& operator=(const BoardRig&) = delete;

  // Xvfb up and answering, install folder ready, whiteboard port bound, the pointer log running.
  bool Ok() const;
  // Why Ok() is false.
  std::string Problem() const;
  const std::string& Display() const { return m_X.Display(); }
  InstallTree& Tree() { return m_Tree; }
  UdpPeer& Whiteboard() { return m_Whiteboard; }
  int Port() const { return m_Port; }
  PointerLog& Pointer() { return *m_pPointer; }
  // Over uinput: the X server's own events, which must stay none.
  PointerLog* XServerPointer() { return m_pXPointer.get(); }
  bool OverUinput() const { return m_Options.uinput; }
  std::string UinputRecordPath() const { return m_Tree.Home() + "/uinput.record"; }
  std::string SimSocket() const { return m_Socket; }

  // An extra variable for the next StartServer (BOARD_DRIVER_BOARDS, BOARD_WHITEBOARD_RUN).
  void SetServerEnv(const std::string& name, const std::string& value) { m_ServerEnv[name] = value; }
  std::map<std::string, std::string> ServerEnv() const;
  // board-sim (once), then board-server connected to it; false when either does not come up.
  bool StartServer();
  // board-server alone, for a board simulator the test plays itself on SimSocket(); true once
  // it listens on the control channel.
  bool StartServerOnly();
  // Ends board-server (board-sim stays and waits for a new one).
  void StopServer();
  ChildProcess& Server() { return *m_pServer; }
  ChildProcess& Sim() { return *m_pSim; }
  bool HasServer() const { return m_pServer != nullptr; }

  // board-sim and board-server for this family's catalogue, then the board plugged in.
  // Returns what went wrong, empty when the board draws.
  std::string Start(const rig::BoardFamily& family);
  // The family's board plugged in: its set-up lines, the plug, "#Zyn@Connect@<link>" and
  // "#Zyn@IsStart" on the link, and whatever the family waits for before it draws.
  std::string Plug(const rig::BoardFamily& family);
  // The board pulled out; true once the link said "#Zyn@DisConnect@<link>".
  bool Unplug(const rig::BoardFamily& family, int timeoutMs = 10000);
  // The daemon closes the link a while after the last board went: true once its port is free.
  bool WaitLinkClosed(int timeoutMs = 10000);

  bool Send(const std::string& simLine);
  bool Send(const std::vector<std::string>& simLines);
  // The pointer the board drives, now.
  PointerState PointerNow();
  // Runs a shell command on this display (`timeoutS` at most); its standard output, trimmed.
  std::string OnDisplay(const std::string& command, int timeoutS = 60);
  // Focuses a window and types xdotool key names into it ("Tab", "Return", "space").
  void Keys(const std::string& window, const std::string& keys);
  // Polls until button 1 is up; false if it stays down.
  bool Button1ComesUp(int timeoutMs);
  // Over uinput: what is wrong with the device's record (XTest events too, a frame left open),
  // empty when nothing.
  std::string UinputProblems();
  // Pointer events from `from` on, the link's datagrams and the tails of the programs' output.
  std::string Diagnostics(size_t from = 0);

 private:
  RigOptions m_Options;
  Xvfb m_X;
  InstallTree m_Tree;
  UdpPeer m_Whiteboard;
  int m_Port = 0;
  std::string m_Socket;
  bool m_bDisplayAnswers = false;
  std::unique_ptr<PointerLog> m_pPointer;
  std::unique_ptr<PointerLog> m_pXPointer;
  std::unique_ptr<ChildProcess> m_pSim;
  std::unique_ptr<ChildProcess> m_pServer;
  std::map<std::string, std::string> m_ServerEnv;
};

// Polls `condition` every 20 ms for up to `timeoutMs`.
template <typename F>
bool WaitUntil(F condition, int timeoutMs) {
  for (int waited = 0;; waited += 20) {
    if (condition()) return true;
    if (waited >= timeoutMs) return false;
    usleep(20000);
  }
}
