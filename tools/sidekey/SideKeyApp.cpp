/*
 * Starts the tool step by step and gives up at the first check that fails: another instance, no
 * server connection, no configured style, or a board with hardware keys. Only then is the dialog
 * created, with a plain pointer to the client the application owns. Server callbacks reach the
 * dialog through a weak reference.
 */
#include "SideKeyApp.h"

#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "ControlClient.h"
#include "InstallPaths.h"
#include "Log.h"
#include "MainDialog.h"
#include "SideKeySetup.h"
#include "ToolSupport.h"

wxIMPLEMENT_APP(SideKeyApp);

// Before the toolkit starts up, so that even its first asserts are only logged.
SideKeyApp::SideKeyApp() { toolsupport::InstallAssertHandler(); }
// Defined here because the header only forward-declares MyClient, and unique_ptr needs the full
// type to delete it.
SideKeyApp::~SideKeyApp() = default;

void SideKeyApp::ShowNoHardware() {
  wxMessageDialog message(nullptr,
                          TR("没有发现硬件，请重新连接.\n请确定白板已连接计算机.\n"
                             "在进行软快捷键设置，请您先启动ZynBoardEPD服务!"),
                          TR("警告"), wxOK | wxICON_ERROR);
  message.ShowModal();
}

bool SideKeyApp::OnInit() {
  wxInitAllImageHandlers();
  // Relative paths such as "Res/Sidekey.ico" depend on this directory change.
  toolsupport::EnterInstallDir();
  toolsupport::SetupLocale(m_pLocale, "ilang :");

  // Kept as a member, since the instance lock lasts only as long as the checker.
  m_pChecker = std::make_unique<wxSingleInstanceChecker>("ZynSideKey", "/tmp");
  if (m_pChecker->IsAnotherRunning()) {
    toolsupport::ShowAlreadyRunning();
    return false;
  }

  ClientHandlers handlers;
  handlers.onAdviseData = [this](const std::string&, const std::string& data) {
    zlog::Out("Onadvise\n");
    // The handlers are registered before the dialog exists and may outlast it, hence the test.
    if (m_pDialog) m_pDialog->OnAdvise(data);
  };
  handlers.onDisconnect = [this] {
    zlog::Out("oNDisconnect()\n");
    if (m_pDialog) m_pDialog->Destroy();
  };
  if (!ConnectToServer("SideKey", m_pClient, handlers)) {
    ShowNoHardware();
    return false;
  }

  const sidekey::StartCheck check = sidekey::CheckStart(paths::ConfigFile());
  m_Style = check.style;
  zlog::Out("workType:%s\n", m_Style.c_str());
  if (check.result == sidekey::StartCheck::NoBoard) {
    ShowNoHardware();
    return false;
  }
  if (check.result == sidekey::StartCheck::HardwareKeys) {
    wxMessageDialog message(nullptr, TR("您当前所使用的白板不带软快捷键.\n无需进行设置."), TR("警告"),
                            wxOK | wxICON_EXCLAMATION);
    message.ShowModal();
    return false;
  }
  m_nKeyCount = check.keyCount;
  m_pDialog = new MainDialog(nullptr, TR("软快捷设置程序"), m_Style, m_nKeyCount, m_pClient.get());
  m_pDialog->Centre(wxBOTH);
  m_pDialog->Show();
  return true;
}

int SideKeyApp::OnExit() {
  // Released before the toolkit's own clean-up, not later with the application object.
  m_pClient.reset();
  return wxApp::OnExit();
}

int SideKeyApp::FilterEvent(wxEvent& event) { return toolsupport::FilterInfoHotKey(event); }
