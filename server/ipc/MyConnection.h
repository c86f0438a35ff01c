// One client of the control channel, server side. Requests arrive on the main thread from the
// toolkit's event loop and become work-thread commands through the application interface.
#pragma once

#include <wx/sckipc.h>

#include <string>

#include "IpcRequests.h"

class MyConnection : public wxTCPConnection {
 public:
  explicit MyConnection(ipcreq::Topic topic) : m_Topic(topic) {}

  bool OnStartAdvise(const wxString& topic, const wxString& item) override;
  bool OnStopAdvise(const wxString& topic, const wxString& item) override;
  // Ends calibration and measured-value mode, or without a board looks for cameras again. The
  // object stays alive: the server owns it.
  bool OnDisconnect() override;

  // Advises the client: the first three bytes of text and zero bytes up to four, format
  // wxIPC_PRIVATE, item m_Item. Nothing before an accepted StartAdvise or after the end.
  bool SendText(const std::string& text);

  const std::string& Item() const { return m_Item; }
  bool IsOpen() const { return GetConnected(); }
  // The socket descriptor, or -1.
  int SocketFd() const;

 private:
  ipcreq::Topic m_Topic;
  std::string m_Item;  // item of the last accepted StartAdvise
};
