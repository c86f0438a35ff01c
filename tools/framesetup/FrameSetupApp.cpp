/*
 * Starts the tool and settles what its window can offer. OnInit reads the running board's section
 * from the configuration, looks up its row and connects to board-server on a topic chosen from
 * that row. The window then gets either a row with a live client, or no row and a reason to show.
 * Advise data reaches the window through a weak reference, and a lost connection closes it.
 */
#include "FrameSetupApp.h"

#include <wx/image.h>

#include <string>

#include "ConfigXML.h"
#include "ControlClient.h"
#include "FrameSetupWin.h"
#include "FrameStyles.h"
#include "InstallPaths.h"
#include "Log.h"
#include "ToolSupport.h"

wxIMPLEMENT_APP(FrameSetupApp);

namespace {

// The running board's style section, as board-server publishes it; empty without a board.
std::string RunningSection() {
  // Stays empty as well when the configuration cannot be opened; OnInit treats that like no board.
  std::string section;
  CConfigXML cfg;
  if (cfg.Open(paths::ConfigFile())) cfg.GetString("Global", "CurrentRun", "TYPE", section);
  return section;
}

}  // namespace

// Before the toolkit starts up, so that even its first asserts are only logged.
FrameSetupApp::FrameSetupApp() { toolsupport::InstallAssertHandler(); }
FrameSetupApp::~FrameSetupApp() = default;

bool FrameSetupApp::OnInit() {
  wxInitAllImageHandlers();
  toolsupport::EnterInstallDir();
  toolsupport::SetupLocale(m_pLocale, "ilang :");
  m_pChecker = std::make_unique<wxSingleInstanceChecker>("ZynFrameSetup", "/tmp");
  if (m_pChecker->IsAnotherRunning()) {
    toolsupport::ShowAlreadyRunning();
    return false;
  }

  const std::string section = RunningSection();
  const framestyles::Row* row = framestyles::Find(section);
  wxString reason;
  ClientHandlers handlers;
  // m_pWin is empty until the window is made below, and again once it is destroyed, so both
  // handlers test it first.
  handlers.onAdviseData = [this](const std::string&, const std::string& data) {
    if (m_pWin) m_pWin->OnMeasured(data);
  };
  handlers.onDisconnect = [this] {
    zlog::Out("frame-setup: board-server closed the connection\n");
    if (m_pWin) m_pWin->Close();
  };
  // Only a row without sizes selects "SetSpeed"; a missing row still connects on "DriversSet", so
  // that an absent server is reported ahead of an absent or unsuitable board.
  if (!ConnectToServer(row && !row->sizes ? "SetSpeed" : "DriversSet", m_pClient, handlers)) {
    row = nullptr;
    reason = TR("board-server is not running: start it, then this tool again.");
  } else if (section.empty()) {
    reason = TR("No board is connected.");
  } else if (!row) {
    reason = wxString::Format(TR("The board in use (%s) is not a touch frame: there is nothing to set here."),
                              wxString::FromUTF8(section.c_str()));
  }
  zlog::Out("frame-setup: board \"%s\"%s\n", section.c_str(), row ? "" : ", nothing to set");
  m_pWin = new FrameSetupWin(row, section, row ? m_pClient.get() : nullptr, reason);
  m_pWin->Centre(wxBOTH);
  m_pWin->Show();
  return true;
}

int FrameSetupApp::OnExit() {
  m_pClient.reset();
  return wxApp::OnExit();
}

int FrameSetupApp::FilterEvent(wxEvent& event) { return toolsupport::FilterInfoHotKey(event); }
