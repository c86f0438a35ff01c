// The loopback door of the control channel.
//
// The toolkit's IPC server can only listen on every interface (it binds the wildcard address
// whatever the service name says) and it reads each message of a client synchronously, with a
// 600 s time-out and a buffer sized from the length the client sends. So the toolkit never faces a
// client directly: it listens on a Unix socket in a private folder (mode 0700), and this guard
// listens on 127.0.0.1:port, accepts the clients and relays between each client and its own Unix
// connection to the toolkit's server. Client to server, it passes only whole, well-formed messages
// whose lengths are within limits, so the toolkit's reads never wait and never size a buffer from a
// bogus length; a client whose connect message does not arrive in time, or that sends anything
// malformed, is dropped. Server to client, bytes pass unchanged. The wire protocol stays the
// toolkit's own, on TCP on the configured port.
//
// Only clients of the daemon's own user, or root, are let in (peer::CPeerGate); others are closed
// at once, before they can say a topic.
//
// The guard runs on its own thread and shares nothing with the main thread but the sockets.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "IpcWire.h"
#include "PeerGate.h"

class CIpcGuard {
 public:
  struct Limits {
    ipcwire::Limits message;
    int connectTimeoutMs = 2000;              // a client must say its topic within this time
    std::size_t maxWaitingClients = 8;        // clients that have not yet said their topic
    std::size_t maxToClient = 1024 * 1024;    // unread output held for a slow client
    int closeFlushMs = 2000;  // after the toolkit closed: time for the client to take the rest
  };

  CIpcGuard() : m_pGate(std::make_shared<peer::CPeerGate>("control channel")) {}
  ~CIpcGuard();
  CIpcGuard(const CIpcGuard&) = delete;
  CIpcGuard& operator=(const CIpcGuard&) = delete;

  // Listens on 127.0.0.1:port and relays each client to the Unix socket serverPath. False when
  // the port cannot be had (in use, no permission).
  bool Start(int port, const std::string& serverPath, const Limits& limits);
  bool Start(int port, const std::string& serverPath) { return Start(port, serverPath, Limits()); }
  // Ends the thread and closes every socket (clients see the connection end).
  void Stop();

  int ListenFd() const { return m_ListenFd; }
  // Who may connect; set before Start (tests hand one with another table or user).
  void SetPeerGate(std::shared_ptr<peer::CPeerGate> gate) { m_pGate = std::move(gate); }

  // A client that opens `topic` gets the toolkit's answers only `ms` after its connect message
  // (0: at once). The server meanwhile prepares what the client expects to find (a camera
  // released by the daemon) without holding up its own thread. Any thread.
  void SetHold(const std::string& topic, int ms);

 private:
  void Run();
  // Accepts one waiting client: its socket, -1 when none waits, or -2 for a client of another
  // user (closed at once).
  int AcceptClient();

  int m_ListenFd = -1;
  int m_WakeFds[2] = {-1, -1};
  std::string m_ServerPath;
  Limits m_Limits;
  std::thread m_Thread;
  std::shared_ptr<peer::CPeerGate> m_pGate;
  std::mutex m_HoldMutex;
  std::string m_HoldTopic;
  int m_HoldMs = 0;
};
