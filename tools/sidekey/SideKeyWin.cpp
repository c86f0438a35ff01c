#include "SideKeyWin.h"

#include <wx/settings.h>

#include "SideKeyPanel.h"

SideKeyWin::SideKeyWin(wxWindow* parent, int keyCount)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
              wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
              wxSTAY_ON_TOP | wxRESIZE_BORDER) {
  m_pPanel = new SideKeyPanel(this, keyCount);
}
