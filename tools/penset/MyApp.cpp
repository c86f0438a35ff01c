/*
 * Starts the tool and gives up early when there is nothing to set up. OnInit builds the dialog
 * hidden, connects to the server and hands the client over; the window is shown only once the
 * connection, the style name and its pen buttons are confirmed. Each refusal returns false, which
 * ends the program without a main loop.
 */
#include "MyApp.h"

#include <wx/image.h>
#include <wx/msgdlg.h>

#include "ControlClient.h"
#include "ControlMessages.h"
#include "InstallPaths.h"
#include "Log.h"
#include "MyDialog.h"
#include "PenSetting.h"
#include "ToolSupport.h"

wxIMPLEMENT_APP(MyApp);

// Before the toolkit starts up, so that even its first asserts are only logged.
MyApp::MyApp() { toolsupport::InstallAssertHandler(); }

bool MyApp::OnInit() {
  wxInitAllImageHandlers();
  // The dialog loads its pictures by relative path, so this must come before it is built.
  toolsupport::EnterInstallDir();
  toolsupport::SetupLocale(m_pLocale, "ll ");

  m_pChecker = std::make_unique<wxSingleInstanceChecker>("ZynETPenSet", "/tmp");
  if (m_pChecker->IsAnotherRunning()) {
    toolsupport::ShowAlreadyRunning();
    return false;
  }

  m_Style = penset::ReadStyleName(paths::ConfigFile());
  m_pDialog = new MyDialog(nullptr, m_Style);

  std::unique_ptr<MyClient> client;
  ClientHandlers handlers;
  handlers.onAdvise = [](const std::string&) { zlog::Out("Onadvise\n"); };
  // Turns null when the dialog is deleted, so a late disconnect does not touch a freed window.
  wxWeakRef<MyDialog> dialog(m_pDialog);
  handlers.onDisconnect = [dialog] {
    if (dialog) dialog->OnServerGone();
  };
  const bool connected = ConnectToServer("PENSET", client, handlers);
  // Handed over even when the connection failed, because the failure text below asks the dialog
  // for its client.
  m_pDialog->SetClient(std::move(client), connected);
  if (!connected) {
    wxMessageBox(toolsupport::ConnectFailureText(
                     m_pDialog->Client(), TR("没有发现硬件，请重新连接.\n请确定白板已连接计算机.\n请先开启ZynBoardEPD服务!")),
                 TR("警告"), wxOK | wxICON_ERROR);
    m_pDialog->Destroy();
    return false;
  }

  if (m_Style.empty()) {
    // board-server clears the running style when its board goes: nothing to set up for.
    wxMessageBox(TR("没有连接白板.\n请连接白板, 然后再设置笔按键."), TR("警告"), wxOK | wxICON_WARNING | wxCENTRE);
    m_pDialog->Destroy();
    return false;
  }
  if (!penset::HasPenButtons(m_Style)) {
    wxMessageBox(TR("不需要进行笔按键设置"), "Message", wxOK | wxCENTRE);
    m_pDialog->Destroy();
    return false;
  }
  SetTopWindow(m_pDialog);
  m_pDialog->Show();
  return true;
}

int MyApp::FilterEvent(wxEvent& event) { return toolsupport::FilterInfoHotKey(event); }
