/*
 * Keeps at most one MyConnection and records how the last operation on it ended. The handlers sit
 * in a shared block that the connection refers to weakly, so a callback still queued when the
 * client is destroyed finds nothing to call.
 */
#include "MyClient.h"

MyClient::MyClient(int waitSeconds)
    : m_pHandlers(std::make_shared<ClientHandlers>()), m_WaitSeconds(waitSeconds) {}

MyClient::~MyClient() { Disconnect(); }

// Assigns into the shared block, so a connection already open uses the new handlers too.
void MyClient::SetHandlers(ClientHandlers handlers) { *m_pHandlers = std::move(handlers); }

bool MyClient::Finish(MyConnection::Result r) {
  m_LastResult = r;
  return r == MyConnection::Result::Ok;
}

bool MyClient::Connect(const wxString& host, const wxString& service, const wxString& topic) {
  Disconnect();
  m_Service = service;
  auto connection = std::make_unique<MyConnection>(m_pHandlers, m_WaitSeconds);
  const MyConnection::Result r = connection->Open(host, service, topic);
  // A connection that was not accepted is destroyed on return.
  if (r == MyConnection::Result::Ok) m_connection = std::move(connection);
  return Finish(r);
}

void MyClient::Disconnect() {
  if (!m_connection) return;
  m_connection->Disconnect();
  m_connection.reset();
}

bool MyClient::StartAdvise(const wxString& item) {
  if (!IsConnected()) return Finish(MyConnection::Result::Lost);
  return Finish(m_connection->StartAdvise(item));
}

bool MyClient::StopAdvise(const wxString& item) {
  if (!IsConnected()) return Finish(MyConnection::Result::Lost);
  return Finish(m_connection->StopAdvise(item));
}
