// The control channel's server: the tools' requests become work-thread commands, and the work
// thread's texts ("fin", measured values) go back to the one current client as advises.
//
// Clients connect over TCP to 127.0.0.1:port only; see CIpcGuard for how that door works. All
// toolkit callbacks run on the main thread; Notify may be called from any thread.
#pragma once

#include <wx/sckipc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CIpcGuard;
class CStatusConnection;
class MyConnection;

class CZynBoardDriverIPC : public wxTCPServer {
 public:
  CZynBoardDriverIPC();
  ~CZynBoardDriverIPC() override;

  // Listens on 127.0.0.1:port. False when the port cannot be had or the toolkit's server cannot
  // be made; then nothing listens.
  bool Create(int port);
  // The same for a decimal service name; anything else fails.
  bool Create(const wxString& service) override;

  wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

  // Disconnects and destroys the current connection, if any.
  void DropConnection();
  // Advises the current client (main thread); nothing without a client or accepted StartAdvise.
  void Send(const std::string& text);
  // Any thread: queues text and has the main thread Send it, in order. Texts still queued when
  // the server is destroyed are dropped. The caller must not call it on a server that is being
  // destroyed (the application guards its pointer to the server).
  void Notify(const std::string& text);

  // Ends the running work thread as if its board had been unplugged (the application passes the
  // work thread's device record to IBoardApp::SimulateRemoval). The device record cannot be
  // reached through IBoardApp, so the application sets this; without it a "CAMVIEWER" client
  // only gets the pause.
  void SetReleaseWorkDevice(std::function<void()> release) { m_ReleaseWorkDevice = std::move(release); }
  // The pause after a "CAMVIEWER" client connects (2000 ms); tests shorten it. The client's
  // acknowledgement is held for it by the guard's thread, while the main thread goes on.
  void SetCamViewerPauseMs(int ms);

  // The answers of the read-only "Status" topic: the text for a requested item, or empty when
  // there is none. Without a source every request fails.
  void SetStatusSource(std::function<std::string(const std::string& item)> source) {
    m_StatusSource = std::move(source);
  }
  std::string StatusText(const std::string& item) const;
  // A status client left (it deletes itself).
  void ForgetStatusConnection(CStatusConnection* connection);
  std::size_t StatusConnections() const { return m_StatusConnections.size(); }

  MyConnection* Connection() const { return m_pConnection; }
  // The listening TCP socket, or -1.
  int ListenFd() const;

 private:
  struct Mailbox;
  void DrainMailbox();
  // Sends the live view's queued records to the status clients that listen (main thread).
  void DrainEvents();
  void RemoveSocketDir();

  MyConnection* m_pConnection = nullptr;
  std::unique_ptr<CIpcGuard> m_pGuard;
  std::string m_SocketDir;
  std::shared_ptr<Mailbox> m_pMailbox;
  std::function<void()> m_ReleaseWorkDevice;
  int m_CamViewerPauseMs = 2000;
  std::function<std::string(const std::string&)> m_StatusSource;
  std::vector<CStatusConnection*> m_StatusConnections;
};
