// The control-channel client shared by the three tools: one connection to board-server on a topic;
// start-advise and stop-advise requests are the tool's commands.
#pragma once

#include <wx/sckipc.h>

#include <functional>
#include <memory>
#include <string>

class MyConnection;

// What a tool does when the server advises it or drops the connection. Both run later on the
// main thread from the event loop, never inside the toolkit's socket callback, so a handler may
// destroy windows or even the client itself.
struct ClientHandlers {
  std::function<void(const std::string& item)> onAdvise;
  std::function<void()> onDisconnect;
};

class MyClient : public wxTCPClient {
 public:
  MyClient();
  ~MyClient() override;

  void SetHandlers(ClientHandlers handlers);

  // Connects to service on host with topic; true when the server accepted the topic.
  bool Connect(const wxString& host, const wxString& service, const wxString& topic);
  // Closes and deletes the connection, if any.
  void Disconnect();
  bool IsConnected() const { return m_connection != nullptr; }

  // False without a connection, or when the server refuses.
  bool StartAdvise(const wxString& item);
  bool StopAdvise(const wxString& item);

  wxConnectionBase* OnMakeConnection() override;

 private:
  MyConnection* m_connection = nullptr;
  std::shared_ptr<ClientHandlers> m_pHandlers;
};
