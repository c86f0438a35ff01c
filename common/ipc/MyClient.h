// The control-channel client shared by the three tools: one connection to board-server on a topic;
// start-advise and stop-advise requests are the tool's commands.
#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

#include "MyConnection.h"

// What a tool does when the server advises it or drops the connection. Both run later on the
// main thread from the event loop, never inside the socket callback, so a handler may destroy
// windows or even the client itself. The advise's data is its text up to the first NUL ("fin").
struct ClientHandlers {
  std::function<void(const std::string& item)> onAdvise;
  std::function<void()> onDisconnect;
  std::function<void(const std::string& item, const std::string& data)> onAdviseData;
};

class MyClient {
 public:
  // Connect, the topic handshake and every reply wait at most this long.
  static constexpr int kDefaultWaitSeconds = 3;

  explicit MyClient(int waitSeconds = kDefaultWaitSeconds);
  ~MyClient();
  MyClient(const MyClient&) = delete;
  MyClient& operator=(const MyClient&) = delete;

  void SetHandlers(ClientHandlers handlers);

  // Connects to service on host with topic; true when the server accepted the topic.
  bool Connect(const wxString& host, const wxString& service, const wxString& topic);
  // Closes and deletes the connection, if any.
  void Disconnect();
  bool IsConnected() const { return m_connection != nullptr && m_connection->GetConnected(); }

  // False without a connection, when the server refuses, or when it does not answer in time.
  bool StartAdvise(const wxString& item);
  bool StopAdvise(const wxString& item);

  // How the last Connect, StartAdvise or StopAdvise ended.
  MyConnection::Result LastResult() const { return m_LastResult; }
  const wxString& Service() const { return m_Service; }

 private:
  bool Finish(MyConnection::Result r);

  std::unique_ptr<MyConnection> m_connection;
  std::shared_ptr<ClientHandlers> m_pHandlers;
  int m_WaitSeconds;
  MyConnection::Result m_LastResult = MyConnection::Result::NotRunning;
  wxString m_Service;
};
