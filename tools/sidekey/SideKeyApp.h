// sidekey-tool: start-up checks, the control-channel client for the whole run, and the settings
// dialog.
#pragma once

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/weakref.h>

class MainDialog;
class MyClient;

class SideKeyApp : public wxApp {
 public:
  SideKeyApp();
  ~SideKeyApp() override;

  bool OnInit() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;

 private:
  void ShowNoHardware();
  void ShowNoBoard();

  std::string m_Style;
  int m_nKeyCount = 28;
  wxWeakRef<MainDialog> m_pDialog;  // cleared when the dialog goes
  std::unique_ptr<wxSingleInstanceChecker> m_pChecker;
  std::unique_ptr<MyClient> m_pClient;
  std::unique_ptr<wxLocale> m_pLocale;
};
