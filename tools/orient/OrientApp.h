// The calibration tool: asks how many points to take, then shows the targets full screen and
// moves the highlight each time board-server advises that a point was taken.
#pragma once

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

#include <memory>
#include <string>

#include "MyClient.h"

class OrientDialog;

class OrientApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  // Ctrl+Alt+I shows the project's web address.
  int FilterEvent(wxEvent& event) override;

  MyClient* Client() const { return m_pClient.get(); }
  const std::string& StyleName() const { return m_StyleName; }

 private:
  void SetUpLocale();
  void OnAdvise(const std::string& data);
  void OnServerGone();

  std::unique_ptr<wxLocale> m_pLocale;
  std::unique_ptr<wxSingleInstanceChecker> m_pChecker;
  std::unique_ptr<MyClient> m_pClient;
  std::string m_StyleName;
  OrientDialog* m_pDialog = nullptr;
};

wxDECLARE_APP(OrientApp);
