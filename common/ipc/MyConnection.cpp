#include "MyConnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <wx/app.h>

#include "MyClient.h"

namespace {

// Runs fn on the main thread after the current event, if the handlers still exist then.
void Later(const std::weak_ptr<ClientHandlers>& handlers,
           std::function<void(ClientHandlers&)> fn) {
  if (!wxAppConsole::GetInstance()) {
    if (auto h = handlers.lock()) fn(*h);
    return;
  }
  wxAppConsole::GetInstance()->CallAfter([handlers, fn] {
    if (auto h = handlers.lock()) fn(*h);
  });
}

}  // namespace

bool MyConnection::OnAdvise(const wxString& WXUNUSED(topic), const wxString& item,
                            const void* WXUNUSED(data), size_t WXUNUSED(size),
                            wxIPCFormat WXUNUSED(format)) {
  const std::string text = item.utf8_string();
  Later(m_pHandlers, [text](ClientHandlers& h) {
    if (h.onAdvise) h.onAdvise(text);
  });
  return true;
}

bool MyConnection::OnDisconnect() {
  Later(m_pHandlers, [](ClientHandlers& h) {
    if (h.onDisconnect) h.onDisconnect();
  });
  return true;
}

void MyConnection::SetNoDelay() {
  const int one = 1;
  if (m_sock) m_sock->SetOption(IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}
