// A diagnostic client of the control channel (topic "Status", "board-ctl"): it only reads. A
// request for an item ("status", "boards") gets the daemon's text for it; a start-advise on
// "events" has every handled report sent to it as a line until it stops or leaves. Such clients
// live beside the tools' one current connection: they neither replace it nor are replaced, and
// their leaving ends no calibration and no measurement.
#pragma once

#include <wx/sckipc.h>

#include <string>

class CZynBoardDriverIPC;

class CStatusConnection : public wxTCPConnection {
 public:
  explicit CStatusConnection(CZynBoardDriverIPC* owner) : m_pOwner(owner) {}
  ~CStatusConnection() override;

  const void* OnRequest(const wxString& topic, const wxString& item, size_t* size,
                        wxIPCFormat format) override;
  bool OnStartAdvise(const wxString& topic, const wxString& item) override;
  bool OnStopAdvise(const wxString& topic, const wxString& item) override;
  // The client left: the server forgets this connection, which deletes itself.
  bool OnDisconnect() override;

  // Sends one line of the live view; nothing unless the client asked for "events".
  void SendEvent(const std::string& line);
  bool WantsEvents() const { return m_bEvents; }
  // The server is going: stop listening and close (without the server's bookkeeping).
  void Close();

 private:
  void StopEvents();

  CZynBoardDriverIPC* m_pOwner;
  std::string m_Reply;  // the last request's answer; the toolkit sends it from here
  bool m_bEvents = false;
};
