#include "OrientPanel.h"

#include <wx/filefn.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "Log.h"

namespace {

bool KnownCount(int n) { return n == 4 || n == 9 || n == 12 || n == 20; }

// The marks, white drawn transparent; loaded once.
const wxBitmap& MarkBitmap(orient::Mark mark) {
  static wxBitmap bitmaps[3];
  static bool loaded[3] = {false, false, false};
  const int i = static_cast<int>(mark);
  if (!loaded[i]) {
    loaded[i] = true;
    const wxString path = wxString("Res/orient_res/") + orient::MarkFile(mark);
    if (wxFileExists(path) && bitmaps[i].LoadFile(path, wxBITMAP_TYPE_BMP))
      bitmaps[i].SetMask(new wxMask(bitmaps[i], *wxWHITE));
  }
  return bitmaps[i];
}

}  // namespace

OrientPanel::OrientPanel(wxWindow* parent, int pointCount)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxWANTS_CHARS),
      m_PointCount(pointCount) {
  new wxStaticText(this, wxID_ANY, _(L"按ESC退出"), wxPoint(2, 2), wxSize(500, 150));
  m_Centres = orient::TargetCentres(pointCount, wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                                    wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
  for (const orient::Centre& c : m_Centres) {
    const orient::Corner at = orient::MarkCorner(c);
    m_Marks.push_back(new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxPoint(at.x, at.y),
                                         wxSize(orient::kMarkSize, orient::kMarkSize)));
    m_States.push_back(orient::Mark::Grey);
  }
  SetMark(0, orient::Mark::Red);
  if (KnownCount(pointCount))
    for (std::size_t i = 1; i < m_Marks.size(); ++i) SetMark(static_cast<int>(i), orient::Mark::Grey);
  Bind(wxEVT_KEY_DOWN, &OrientPanel::OnKeyDown, this);
}

void OrientPanel::SetMark(int index, orient::Mark mark) {
  if (index < 0 || index >= static_cast<int>(m_Marks.size())) return;
  m_States[index] = mark;
  m_Marks[index]->SetBitmap(MarkBitmap(mark));
}

void OrientPanel::ChangeImage() {
  zlog::Trace("Orient", "in OrientPanel ChangeImage %d %d", m_Highlighted, m_PointCount);
  if (m_Highlighted + 1 < m_PointCount) {
    SetMark(m_Highlighted, orient::Mark::Green);
    SetMark(m_Highlighted + 1, orient::Mark::Red);
    ++m_Highlighted;
  } else if (m_OnEnd) {
    m_OnEnd();
  }
}

void OrientPanel::OnKeyDown(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    if (m_OnEnd) m_OnEnd();
    return;
  }
  event.Skip();
}
