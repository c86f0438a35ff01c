#include "SideKeyWin.h"

#include <wx/settings.h>

#include "SideKeyPanel.h"

SideKeyWin::SideKeyWin(wxWindow* parent, int keyCount)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
              wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
              wxSTAY_ON_TOP | wxRESIZE_BORDER) {
  m_pPanel = new SideKeyPanel(this, keyCount);
  // The settings dialog also ends the tool when Esc is held at an idle moment; a quick tap can
  // be over before that, so a key press of Esc here ends the learning too.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && GetParent()) {
      GetParent()->Destroy();
      return;
    }
    event.Skip();
  });
}
