/*
 * Starts the calibration tool and routes the server's messages to the window that needs them.
 * OnInit sets up logging, working directory and translations, refuses a second instance, connects
 * to the server, reads the board style and opens the dialog. After that an advise goes through the
 * dialog to the panel of the target window, and a lost connection destroys the dialog.
 */
#include "OrientApp.h"

#include "ToolSupport.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include <cstdio>

#include "ConfigXML.h"
#include "ControlClient.h"
#include "ControlMessages.h"
#include "OrientAdvise.h"
#include "InstallPaths.h"
#include "Log.h"
#include "OrientDialog.h"
#include "OrientPanel.h"
#include "OrientTexts.h"
#include "OrientWin.h"

wxIMPLEMENT_APP(OrientApp);

namespace {

// A failed toolkit assertion is logged; a modal assert dialog would freeze a full-screen tool.
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
               const wxString& msg) {
  zlog::Error("wx assert %s:%d %s: %s %s", file.utf8_str().data(), line, func.utf8_str().data(),
              cond.utf8_str().data(), msg.utf8_str().data());
}

}  // namespace

void OrientApp::SetUpLocale() { toolsupport::SetupLocale(m_pLocale, "ll "); }

bool OrientApp::OnInit() {
  wxSetAssertHandler(LogAssert);
  wxLog::SetActiveTarget(new wxLogStderr(stdout));
  wxLog::SetTimestamp("%Y-%m-%d %H:%M:%S");
  wxInitAllImageHandlers();

  // Bitmaps and icons are loaded by paths relative to this directory, so it is entered before a
  // window is built. A failure is logged and the start goes on.
  if (!wxSetWorkingDirectory(wxString::FromUTF8(paths::InstallDir())))
    zlog::Error("cannot enter %s", paths::InstallDir().c_str());
  SetUpLocale();

  m_pChecker = std::make_unique<wxSingleInstanceChecker>();
  // The checker is a member because its lock has to last as long as the program. If the lock
  // cannot be created, the tool starts without this check.
  if (m_pChecker->Create("ZynOrient", "/tmp") && m_pChecker->IsAnotherRunning()) {
    wxMessageBox(_(L"已有一个相同的实例在运行中"), "Message", wxOK | wxCENTRE);
    return false;
  }

  ClientHandlers handlers;
  handlers.onAdviseData = [this](const std::string&, const std::string& data) { OnAdvise(data); };
  handlers.onDisconnect = [this] { OnServerGone(); };
  if (!ConnectToServer("Orient", m_pClient, handlers)) {
    wxMessageBox(toolsupport::ConnectFailureText(
                     m_pClient.get(), _(L"没有发现硬件，请重新连接.\n请确定白板已连接计算机.\n请先开启ZynBoardEPD服务!")),
                 _(L"警告"), wxOK | wxICON_ERROR);
    return false;
  }

  {
    CConfigXML config;
    config.Open(paths::ConfigFile());
    config.GetString("Global", "CurrentRun", "TYPE", m_StyleName);
  }

  std::vector<monitors::Monitor> monitorList;
  monitors::Rect wholeScreen;
  monitors::ListDefault(monitorList, wholeScreen);
  m_pDialog = new OrientDialog(m_StyleName, m_pClient.get(), monitorList, wholeScreen);
  m_pDialog->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    // Destroy events of child windows travel up to the dialog as well, so only the dialog's own
    // event clears the pointer. OnAdvise and OnServerGone rely on it being null afterwards.
    if (e.GetEventObject() == m_pDialog) m_pDialog = nullptr;
    e.Skip();
  });
  m_pDialog->Centre();
  m_pDialog->Show();
  SetTopWindow(m_pDialog);
  return true;
}

int OrientApp::OnExit() {
  // The instance lock is given up after the client, so a new start is refused until this one has
  // let go of its connection.
  m_pClient.reset();
  m_pChecker.reset();
  return wxApp::OnExit();
}

int OrientApp::FilterEvent(wxEvent& event) {
  if (event.GetEventType() == wxEVT_KEY_DOWN) {
    const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
    // 73 is the key code of I. The modifiers are compared for equality, so the shortcut does not
    // fire when Shift is held too.
    if (key.GetModifiers() == (wxMOD_CONTROL | wxMOD_ALT) && key.GetKeyCode() == 73) {
      wxMessageBox(orienttext::WebAddress(), "Message", wxOK | wxICON_INFORMATION);
      return Event_Processed;
    }
  }
  return Event_Skip;
}

void OrientApp::OnAdvise(const std::string& data) {
  // Before OK there are no targets to advance.
  if (!m_pDialog || !m_pDialog->Window()) return;
  OrientPanel* panel = m_pDialog->Window()->Panel();
  zlog::Out("advise %s\n", data.c_str());
  int error = 0;
  // Data that is neither the rejection nor a failed save counts as a point taken and moves the
  // highlight on.
  if (data == kRejectedAdvise)
    panel->RejectTouch();
  else if (IsSaveFailedAdvise(data, &error))
    panel->SaveFailed(error);
  else
    panel->ChangeImage();
}

void OrientApp::OnServerGone() {
  if (m_pDialog) m_pDialog->Destroy();
}
