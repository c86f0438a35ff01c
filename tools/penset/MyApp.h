// penset-tool: checks the environment and opens the pen-tray dialog.
#pragma once

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

class MyDialog;

class MyApp : public wxApp {
 public:
  MyApp();
  bool OnInit() override;
  int FilterEvent(wxEvent& event) override;

 private:
  std::string m_Style;  // style name of the running board (at most 31 characters)
  std::unique_ptr<wxLocale> m_pLocale;
  MyDialog* m_pDialog = nullptr;
  std::unique_ptr<wxSingleInstanceChecker> m_pChecker;
};
