#include "ZynBoardDriverIPC.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/thread.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "BoardApp.h"
#include "EventTap.h"
#include "IpcGuard.h"
#include "IpcRequests.h"
#include "Log.h"
#include "MyConnection.h"
#include "StatusConnection.h"

namespace {
// Texts waiting for the main thread; beyond this a stalled main thread loses the newest.
constexpr std::size_t kMaxQueued = 1024;
}  // namespace

// Texts from other threads for the main thread. The main thread's callback holds it only weakly,
// so a callback that runs after the server is gone finds nothing.
struct CZynBoardDriverIPC::Mailbox {
  std::mutex mutex;
  std::deque<std::string> texts;
  bool posted = false;
  CZynBoardDriverIPC* owner = nullptr;  // read and cleared on the main thread only
};

CZynBoardDriverIPC::CZynBoardDriverIPC() : m_pMailbox(std::make_shared<Mailbox>()) {
  m_pMailbox->owner = this;
  // The live view's records wake the main thread; the callback holds the mailbox weakly, as
  // Notify's does.
  std::weak_ptr<Mailbox> box = m_pMailbox;
  CEventTap::Get().SetWake([box] {
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app) return;
    app->CallAfter([box] {
      auto mailbox = box.lock();
      if (mailbox && mailbox->owner) mailbox->owner->DrainEvents();
    });
  });
}

CZynBoardDriverIPC::~CZynBoardDriverIPC() {
  m_pMailbox->owner = nullptr;
  CEventTap::Get().SetWake(nullptr);
  std::vector<CStatusConnection*> status;
  status.swap(m_StatusConnections);
  for (CStatusConnection* c : status) {
    c->Close();
    delete c;
  }
  DropConnection();
  if (m_pGuard) m_pGuard->Stop();
  // The toolkit's listener and its socket file go with the base class; the folder after it.
  if (m_server) {
    m_server->SetClientData(nullptr);
    m_server->Destroy();
    m_server = nullptr;
  }
  if (!m_filename.empty()) {
    unlink(m_filename.fn_str());
    m_filename.clear();
  }
  RemoveSocketDir();
}

bool CZynBoardDriverIPC::Create(const wxString& service) {
  long port = 0;
  if (!service.ToLong(&port) || port <= 0 || port > 65535) return false;
  return Create(static_cast<int>(port));
}

bool CZynBoardDriverIPC::Create(int port) {
  if (m_pGuard) return false;  // created once
  char dir[] = "/tmp/board-ipc.XXXXXX";  // mkdtemp makes it 0700: only this user gets in
  if (!mkdtemp(dir)) {
    zlog::Error("control channel: cannot make a socket folder");
    return false;
  }
  m_SocketDir = dir;
  const std::string path = m_SocketDir + "/ctl";
  // A name with "/" makes the toolkit's server a Unix socket.
  if (!wxTCPServer::Create(wxString::FromUTF8(path))) {
    zlog::Error("control channel: cannot create the server socket");
    RemoveSocketDir();
    return false;
  }
  auto guard = std::make_unique<CIpcGuard>();
  if (!guard->Start(port, path)) {
    m_server->SetClientData(nullptr);
    m_server->Destroy();
    m_server = nullptr;
    unlink(m_filename.fn_str());
    m_filename.clear();
    RemoveSocketDir();
    return false;
  }
  guard->SetHold("CAMVIEWER", m_CamViewerPauseMs);
  m_pGuard = std::move(guard);
  zlog::Trace("IPC", "control channel on 127.0.0.1:%d", port);
  return true;
}

void CZynBoardDriverIPC::RemoveSocketDir() {
  if (m_SocketDir.empty()) return;
  unlink((m_SocketDir + "/ctl").c_str());
  rmdir(m_SocketDir.c_str());
  m_SocketDir.clear();
}

int CZynBoardDriverIPC::ListenFd() const { return m_pGuard ? m_pGuard->ListenFd() : -1; }

wxConnectionBase* CZynBoardDriverIPC::OnAcceptConnection(const wxString& topic) {
  const std::string name = topic.utf8_string();
  zlog::Trace("IPC", "OnAcceptConnection %s", name.c_str());
  const ipcreq::Topic t = ipcreq::TopicFromName(name);
  if (t == ipcreq::Topic::Status) {
    // Read-only: the tool at work keeps its connection.
    auto* status = new CStatusConnection(this);
    m_StatusConnections.push_back(status);
    return status;
  }
  DropConnection();
  if (t == ipcreq::Topic::Unknown) return nullptr;
  m_pConnection = new MyConnection(t);
  if (t == ipcreq::Topic::CamViewer) {
    // The release runs on a thread of the application's and the pause in the guard, which
    // holds the client's acknowledgement back: the camera is free before the viewer opens it,
    // and meanwhile the main loop serves the timers, the link and the other tools.
    IBoardApp* app = GetBoardApp();
    if (app && app->IsWorking() && m_ReleaseWorkDevice) m_ReleaseWorkDevice();
  }
  return m_pConnection;
}

void CZynBoardDriverIPC::SetCamViewerPauseMs(int ms) {
  m_CamViewerPauseMs = ms;
  if (m_pGuard) m_pGuard->SetHold("CAMVIEWER", ms);
}

std::string CZynBoardDriverIPC::StatusText(const std::string& item) const {
  return m_StatusSource ? m_StatusSource(item) : std::string();
}

void CZynBoardDriverIPC::ForgetStatusConnection(CStatusConnection* connection) {
  for (auto it = m_StatusConnections.begin(); it != m_StatusConnections.end(); ++it) {
    if (*it == connection) {
      m_StatusConnections.erase(it);
      return;
    }
  }
}

void CZynBoardDriverIPC::DrainEvents() {
  std::vector<TapRecord> records;
  uint64_t dropped = 0;
  CEventTap::Get().Take(records, dropped);
  if (records.empty() && dropped == 0) return;
  std::vector<std::string> lines;
  if (dropped) lines.push_back("dropped=" + std::to_string(dropped));
  for (const TapRecord& r : records) lines.push_back(FormatTapRecord(r));
  // A copy: a send that finds the client gone must not disturb the walk.
  const std::vector<CStatusConnection*> clients = m_StatusConnections;
  for (CStatusConnection* c : clients)
    if (c->WantsEvents())
      for (const std::string& line : lines) c->SendEvent(line);
}

void CZynBoardDriverIPC::DropConnection() {
  if (!m_pConnection) return;
  MyConnection* old = m_pConnection;
  m_pConnection = nullptr;
  old->Disconnect();
  delete old;
}

void CZynBoardDriverIPC::Send(const std::string& text) {
  if (m_pConnection) m_pConnection->SendText(text);
}

void CZynBoardDriverIPC::Notify(const std::string& text) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(m_pMailbox->mutex);
    if (m_pMailbox->texts.size() >= kMaxQueued) return;
    m_pMailbox->texts.push_back(text);
    post = !m_pMailbox->posted;
    m_pMailbox->posted = true;
  }
  if (!post) return;
  std::weak_ptr<Mailbox> box = m_pMailbox;
  if (wxAppConsole::GetInstance()) {
    wxAppConsole::GetInstance()->CallAfter([box] {
      auto mailbox = box.lock();
      if (mailbox && mailbox->owner) mailbox->owner->DrainMailbox();
    });
  } else if (wxIsMainThread()) {
    DrainMailbox();  // no event loop to wait for
  } else {
    std::lock_guard<std::mutex> lock(m_pMailbox->mutex);
    m_pMailbox->texts.clear();  // nobody could ever send them
    m_pMailbox->posted = false;
  }
}

void CZynBoardDriverIPC::DrainMailbox() {
  std::deque<std::string> texts;
  {
    std::lock_guard<std::mutex> lock(m_pMailbox->mutex);
    texts.swap(m_pMailbox->texts);
    m_pMailbox->posted = false;
  }
  for (const std::string& t : texts) Send(t);
}
