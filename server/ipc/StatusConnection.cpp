/*
 * Answers a client's requests with text from the owner, and counts as a listener of the event tap
 * while the client wants events. m_bEvents pairs the one AddListener with one RemoveListener, so a
 * repeated start, or a stop followed by a disconnect and the destructor, stays balanced.
 */
#include "StatusConnection.h"

#include "EventTap.h"
#include "Log.h"
#include "ZynBoardDriverIPC.h"

namespace {
const char* const kEventsItem = "events";
}

CStatusConnection::~CStatusConnection() { StopEvents(); }

const void* CStatusConnection::OnRequest(const wxString& WXUNUSED(topic), const wxString& item,
                                         size_t* size, wxIPCFormat WXUNUSED(format)) {
  m_Reply = m_pOwner ? m_pOwner->StatusText(item.utf8_string()) : std::string();
  if (m_Reply.empty()) return nullptr;  // an item nobody answers: the request fails
  *size = m_Reply.size();
  // Points into m_Reply, so the text must not change until the toolkit has sent it.
  return m_Reply.data();
}

bool CStatusConnection::OnStartAdvise(const wxString& WXUNUSED(topic), const wxString& item) {
  if (item.utf8_string() != kEventsItem) return false;
  if (!m_bEvents) CEventTap::Get().AddListener();
  m_bEvents = true;
  return true;
}

bool CStatusConnection::OnStopAdvise(const wxString& WXUNUSED(topic), const wxString& item) {
  if (item.utf8_string() == kEventsItem) StopEvents();
  return true;
}

bool CStatusConnection::OnDisconnect() {
  zlog::Trace("IPC", "status client disconnected");
  StopEvents();
  CZynBoardDriverIPC* owner = m_pOwner;
  m_pOwner = nullptr;
  if (owner) owner->ForgetStatusConnection(this);
  // Has to be the last use of the object; the owner has already been told to drop its pointer.
  delete this;
  return true;
}

void CStatusConnection::SendEvent(const std::string& line) {
  if (!m_bEvents || !GetConnected()) return;
  Advise(kEventsItem, line.data(), line.size(), wxIPC_PRIVATE);
}

void CStatusConnection::Close() {
  StopEvents();
  m_pOwner = nullptr;
  Disconnect();
}

void CStatusConnection::StopEvents() {
  if (!m_bEvents) return;
  m_bEvents = false;
  CEventTap::Get().RemoveListener();
}
