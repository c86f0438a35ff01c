// The tools' end of one control-channel connection: the toolkit's IPC wire protocol over a
// loopback TCP socket, with every wait bounded.
//
// The toolkit's own IPC client makes its socket inside MakeConnection with a fixed 600 s time-out,
// so a daemon that accepts but never answers (stuck, or another program on the port) froze a tool
// for ten minutes before it could show anything. Here the socket is ours: connect, the topic
// handshake and each reply wait at most the client's wait, and the wire stays the same.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <string>

struct ClientHandlers;

class MyConnection : public wxEvtHandler {
 public:
  // How a connect or a request ended.
  enum class Result { Ok, NotRunning, NoAnswer, NotBoardServer, Refused, Lost };

  MyConnection(std::weak_ptr<ClientHandlers> handlers, int waitSeconds);
  ~MyConnection() override;

  // Connects to host:port and says the topic.
  Result Open(const wxString& host, const wxString& service, const wxString& topic);
  // Sends the disconnect message and closes the socket (no handler runs).
  void Disconnect();
  bool GetConnected() const { return m_Fd >= 0; }

  // A start- or stop-advise request and the server's answer.
  Result StartAdvise(const wxString& item);
  Result StopAdvise(const wxString& item);

 private:
  struct Message {
    std::uint8_t code = 0;
    std::string item;
    std::string data;
  };

  Result Request(std::uint8_t code, const wxString& item);
  bool Send(const std::string& bytes);
  // One whole message from the server within the wait; false on time-out, loss or nonsense
  // (timedOut tells which).
  bool ReadMessage(Message& m, bool& timedOut);
  bool ReadBytes(void* buf, std::size_t n, long long deadlineMs, bool& timedOut);
  bool ReadField(std::string& out, long long deadlineMs, bool& timedOut);
  // Waits for events (POLLIN, POLLOUT) until the deadline; false on time-out.
  bool WaitFor(short events, long long deadlineMs) const;
  long long Deadline() const;
  // An advise or the server's disconnect message, handed to the tool later.
  void Deliver(const Message& m);
  void Close();
  void ServerLost();
  // Looks for what the server sent on its own (advises, its leaving) between requests.
  void OnPoll(wxTimerEvent& event);

  std::weak_ptr<ClientHandlers> m_pHandlers;
  int m_WaitSeconds;
  int m_Fd = -1;
  wxTimer m_Poll;
};
