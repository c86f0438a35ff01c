#include "OrientWin.h"

#include <wx/settings.h>

#include "OrientPanel.h"

namespace {
wxRect WholeScreen() {
  return wxRect(0, 0, wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
}
}  // namespace

OrientWin::OrientWin(wxWindow* parent, int pointCount, wxRect area)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), WholeScreen().GetSize(),
              wxSTAY_ON_TOP | wxRESIZE_BORDER),
      m_PointCount(pointCount),
      m_Area(area.IsEmpty() ? WholeScreen() : area) {
  m_pPanel = new OrientPanel(this, m_PointCount, m_Area.GetSize());
  // The end of a run closes the choice dialog, which takes this window with it.
  m_pPanel->SetOnEnd([this] {
    wxWindow* dialog = GetParent();
    (dialog ? dialog : this)->Destroy();
  });
  m_pPanel->SetFocus();
  if (m_Area == WholeScreen()) ShowFullScreen(true, wxFULLSCREEN_ALL);
}

void OrientWin::ShowOnArea() {
  if (m_Area == WholeScreen()) {
    Centre();
    ShowFullScreen(true, wxFULLSCREEN_ALL);
    Show();
    return;
  }
  // One monitor of several: cover exactly its rectangle (full screen would take the monitor the
  // window manager picks).
  SetSize(m_Area);
  Show();
  SetSize(m_Area);
}
