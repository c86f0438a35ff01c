// What a tool tells the user when the control channel to board-server fails.
#pragma once

#include <wx/string.h>

class MyClient;

namespace toolsupport {

// The text for a failed ConnectToServer: noServerText (the tool's own hardware warning) when
// nothing listens on the port; otherwise what is wrong with the program that does, and what to do.
wxString ConnectFailureText(const MyClient* client, const wxString& noServerText);

// The text for a request that the server did not answer in time, or a lost connection.
wxString NoAnswerText(const MyClient* client);

// The text for settings that could not be written to the configuration file.
wxString SaveFailedText();

// The text for points that board-server collected but could not store (the failure advise's
// error number, 0 when unknown): what was not saved and why.
wxString PointsNotSavedText(const wxString& what, int error);

}  // namespace toolsupport
