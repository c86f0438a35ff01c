#include "MyClient.h"

#include "MyConnection.h"

MyClient::MyClient() : m_pHandlers(std::make_shared<ClientHandlers>()) {}

MyClient::~MyClient() { Disconnect(); }

void MyClient::SetHandlers(ClientHandlers handlers) { *m_pHandlers = std::move(handlers); }

bool MyClient::Connect(const wxString& host, const wxString& service, const wxString& topic) {
  Disconnect();
  m_connection = static_cast<MyConnection*>(MakeConnection(host, service, topic));
  if (m_connection) m_connection->SetNoDelay();
  return m_connection != nullptr;
}

void MyClient::Disconnect() {
  if (!m_connection) return;
  m_connection->Disconnect();
  delete m_connection;
  m_connection = nullptr;
}

bool MyClient::StartAdvise(const wxString& item) {
  return m_connection && m_connection->GetConnected() && m_connection->StartAdvise(item);
}

bool MyClient::StopAdvise(const wxString& item) {
  return m_connection && m_connection->GetConnected() && m_connection->StopAdvise(item);
}

wxConnectionBase* MyClient::OnMakeConnection() { return new MyConnection(m_pHandlers); }
