// The tools' start-up step and count request on the control channel.
#pragma once

#include <memory>

#include "MyClient.h"

// Host the tools connect to; the server listens there only.
inline const char* ControlHost() { return "127.0.0.1"; }

// Reads "Global"/"port"/"num" (default 4869) from the configuration file in the working
// directory, makes a MyClient with the handlers, gives it to holder and connects with topic. On
// failure writes "Failed to make connection to server" to standard output and returns false;
// holder keeps the unconnected client.
bool ConnectToServer(const wxString& topic, std::unique_ptr<MyClient>& holder,
                     ClientHandlers handlers = ClientHandlers());

// Start-advise (start) or stop-advise with n formatted as "%i"; a start also names the advises
// the tool understands (OrientAdvise.h), which a daemon that does not know them ignores.
bool RequestCount(MyClient* client, bool start, int n, unsigned announce = 0);
