// The tools' end of one control-channel connection. Advises and the server's disconnect are
// handed to the tool through the handlers of the owning MyClient.
#pragma once

#include <wx/sckipc.h>

#include <memory>

struct ClientHandlers;

class MyConnection : public wxTCPConnection {
 public:
  explicit MyConnection(std::weak_ptr<ClientHandlers> handlers) : m_pHandlers(std::move(handlers)) {}

  bool OnAdvise(const wxString& topic, const wxString& item, const void* data, size_t size,
                wxIPCFormat format) override;
  // The server closed the connection. The object stays: its MyClient deletes it.
  bool OnDisconnect() override;

  // Sends small requests at once instead of waiting for the peer's acknowledgement.
  void SetNoDelay();

 private:
  std::weak_ptr<ClientHandlers> m_pHandlers;
};
