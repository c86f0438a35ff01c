/*
 * Carries a client's start, stop and disconnect to the application as work commands, and sends
 * texts back as advises. While a board works, the ipcreq functions decide what a request means and
 * Run passes the result on. An accepted start also stores its item, without which SendText sends
 * nothing; a refused start leaves an earlier item in place.
 */
#include "MyConnection.h"

#include <cstring>

#include "BoardApp.h"
#include "Log.h"
#include "OrientAdvise.h"

namespace {

bool Working(IBoardApp* app) { return app && app->IsWorking(); }

void Run(IBoardApp* app, const ipcreq::WorkRequest& r) {
  if (r.echoAuto1) zlog::Out("auto1\n");
  // Nothing announced needs no word: the work thread forgets the bits at every start.
  if (r.command && app && r.announce && r.advises) app->WorkCommand(kAdvisesCommand, static_cast<int>(r.advises));
  if (r.command && app) app->WorkCommand(r.number, r.value);
}

}  // namespace

bool MyConnection::OnStartAdvise(const wxString& WXUNUSED(topic), const wxString& item) {
  IBoardApp* app = GetBoardApp();
  const std::string text = item.utf8_string();
  zlog::Trace("IPC", "StartAdvise %s", text.c_str());
  if (!Working(app)) return false;
  const ipcreq::WorkRequest r = ipcreq::StartRequest(m_Topic, text);
  if (!r.accept) return false;
  Run(app, r);
  m_Item = text;
  return true;
}

bool MyConnection::OnStopAdvise(const wxString& WXUNUSED(topic), const wxString& item) {
  IBoardApp* app = GetBoardApp();
  const std::string text = item.utf8_string();
  zlog::Trace("IPC", "StopAdvise %s", text.c_str());
  if (Working(app)) Run(app, ipcreq::StopRequest(m_Topic, text));
  return true;
}

bool MyConnection::OnDisconnect() {
  zlog::Trace("IPC", "client disconnected");
  IBoardApp* app = GetBoardApp();
  if (!app) return true;
  if (app->IsWorking()) {
    // Sent whatever the topic was, since a client may leave without a StopAdvise.
    app->WorkCommand(0, 0);
    app->WorkCommand(6, 0);
  } else {
    app->RescanCameras();
  }
  return true;
}

bool MyConnection::SendText(const std::string& text) {
  if (m_Item.empty() || !GetConnected()) return false;
  char payload[4] = {0, 0, 0, 0};
  // Copying at most three bytes keeps the last payload byte zero: "1234" goes out as "123" and a
  // zero.
  std::memcpy(payload, text.data(), std::min<std::size_t>(text.size(), 3));
  return Advise(wxString::FromUTF8(m_Item), payload, sizeof payload, wxIPC_PRIVATE);
}

int MyConnection::SocketFd() const { return m_sock ? static_cast<int>(m_sock->GetSocket()) : -1; }
