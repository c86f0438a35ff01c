// Local link to the whiteboard application: UDP on the loopback interface.
//
// The server receives on 127.0.0.1:9999 and sends to 127.0.0.1:10000. Every framed text starts
// with "#", the link prefix "Zyn" and the separator "@". The server announces the board
// ("Connect"/"DisConnect" with the style name, "IsStart") and sends key and tool texts; the
// whiteboard application announces itself, its window state, its work area and the dual modes.
//
// Only datagrams from sockets of the daemon's own user, or root, are taken (peer::CPeerGate).
//
// Threads: sends come from the monitor, work and main threads and are serialised; OnInput,
// ParseMessage and Dispatch run on the main thread (the application calls OnInput when GetFd()
// is readable).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "PeerGate.h"

class CZynBoardIPCSock {
 public:
  enum { kServerPort = 9999, kAppPort = 10000 };
  enum { kMaxText = 49 };  // longest datagram read, and longest command sent
  // Message numbers of ParseMessage; -1 for a message that is not in the table.
  enum Message {
    kMsgStart = 0,
    kMsgClose,
    kMsgStartDualSplit,
    kMsgStartDual,
    kMsgShutDownDual,
    kMsgWorkRect,
    kMsgEarea,
    kMsgMouse,
    kMsgPen,
    kMsgInBoardFrm,
    kMsgNotInBoardFrm,
    kMsgCount
  };
  // Command indices of SendCommand.
  enum Command { kCmdDisConnect = 0, kCmdConnect, kCmdEnableGuesture, kCmdDisableGuesture, kCmdIsStart };

  // Ports on 127.0.0.1; tests pass 0 as listenPort for a free one.
  explicit CZynBoardIPCSock(int listenPort = kServerPort, int peerPort = kAppPort);
  virtual ~CZynBoardIPCSock();
  CZynBoardIPCSock(const CZynBoardIPCSock&) = delete;
  CZynBoardIPCSock& operator=(const CZynBoardIPCSock&) = delete;

  // Opens the socket; true even when it cannot be opened (the board works without the link).
  virtual bool Start();
  // One received text, terminated: parse and act on it.
  virtual void OnReceive(const char* text);
  // `length` bytes of `text` as one datagram to the whiteboard application.
  virtual void SendText(const char* text, int length);

  // Style code of the announced board; -1 when none. 0..20 adds the style name to the
  // "Connect" and "DisConnect" commands.
  void SetStyle(int code);
  void SetStyleCode(int code) { SetStyle(code); }
  int StyleCode() const { return m_nStyle.load(); }

  void SendCommand(int index);
  // The message number of a received text (-1: ignored); keeps its argument for Dispatch.
  int ParseMessage(const char* text);
  void Dispatch(int number);

  // The socket (-1 when not open) and its input handler: reads one datagram and dispatches it.
  int GetFd() const { return m_nFd.load(); }
  void OnInput();
  // The bound port, 0 when not open.
  int LocalPort() const;
  // Who may send; tests hand one with another table or user.
  void SetPeerGate(std::shared_ptr<peer::CPeerGate> gate) { m_pGate = std::move(gate); }

 private:
  void CloseSocket();
  bool ParseDualPort(const char* rest, const char* name);
  bool ParseWorkRect(const char* rest);

  const int m_nListenPort;
  const int m_nPeerPort;
  std::atomic<int> m_nFd{-1};
  std::mutex m_SendLock;  // one datagram and its trace line at a time
  sockaddr_in m_Dest{};
  std::atomic<int> m_nStyle{-1};
  int m_nArg = 0;  // port or middle parsed from the last message (main thread only)
  std::shared_ptr<peer::CPeerGate> m_pGate = std::make_shared<peer::CPeerGate>("link");
};
