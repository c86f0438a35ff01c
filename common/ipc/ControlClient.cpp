/*
 * Connects a tool to the port named in the configuration and sends its start and stop requests.
 */
#include "ControlClient.h"

#include <cstdio>

#include "ConfigXML.h"
#include "InstallPaths.h"
#include "OrientAdvise.h"

bool ConnectToServer(const wxString& topic, std::unique_ptr<MyClient>& holder,
                     ClientHandlers handlers) {
  int port = 4869;
  {
    CConfigXML config;
    config.Open(paths::ConfigFile());
    config.GetInt("Global", "port", "num", port, 4869);
    config.Close();
  }
  const wxString service = wxString::Format("%d", port);
  // Destroys a client held before, which disconnects it. The new one stays even if Connect fails,
  // so LastResult can tell why.
  holder = std::make_unique<MyClient>();
  holder->SetHandlers(std::move(handlers));
  if (!holder->Connect(ControlHost(), service, topic)) {
    std::printf("Failed to make connection to server\n");
    std::fflush(stdout);
    return false;
  }
  return true;
}

bool RequestCount(MyClient* client, bool start, int n, unsigned announce) {
  if (!client) return false;
  // With 9 and both bits a start sends "9 off err", a stop just "9".
  const wxString item = start ? wxString::FromUTF8(AnnouncingItem(n, announce)) : wxString::Format("%i", n);
  return start ? client->StartAdvise(item) : client->StopAdvise(item);
}
