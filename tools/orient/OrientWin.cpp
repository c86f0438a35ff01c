#include "OrientWin.h"

#include <wx/settings.h>

#include "OrientPanel.h"

OrientWin::OrientWin(wxWindow* parent, int pointCount)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0),
              wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                     wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
              wxSTAY_ON_TOP | wxRESIZE_BORDER),
      m_PointCount(pointCount) {
  m_pPanel = new OrientPanel(this, m_PointCount);
  // The end of a run closes the choice dialog, which takes this window with it.
  m_pPanel->SetOnEnd([this] {
    wxWindow* dialog = GetParent();
    (dialog ? dialog : this)->Destroy();
  });
  m_pPanel->SetFocus();
  ShowFullScreen(true, wxFULLSCREEN_ALL);
}
