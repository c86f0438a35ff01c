// frame-setup: the touch-frame set-up tool. Connects to board-server ("DriversSet", or
// "SetSpeed" for a frame whose only setting is its speed) and shows one window.
#pragma once

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/weakref.h>

#include <memory>

class FrameSetupWin;
class MyClient;

class FrameSetupApp : public wxApp {
 public:
  FrameSetupApp();
  ~FrameSetupApp() override;

  bool OnInit() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;

 private:
  wxWeakRef<FrameSetupWin> m_pWin;
  std::unique_ptr<wxSingleInstanceChecker> m_pChecker;
  std::unique_ptr<MyClient> m_pClient;
  std::unique_ptr<wxLocale> m_pLocale;
};
