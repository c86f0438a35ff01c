#include "SideKeyPanel.h"

#include <algorithm>

#include <wx/log.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ToolSupport.h"

namespace {

// Breaks text into lines no wider than width: at spaces where it can, else between any two
// characters (Chinese has no spaces, and the toolkit's own wrapping only breaks at spaces).
wxString WrapToWidth(const wxWindow* window, const wxString& text, int width) {
  wxString out, line;
  for (const wxUniChar c : text) {
    const wxString candidate = line + c;
    if (line.empty() || window->GetTextExtent(candidate).x <= width) {
      line = candidate;
      continue;
    }
    const int space = line.Find(' ', true);
    if (c != ' ' && space != wxNOT_FOUND && space > 0) {
      out += line.Left(space) + "\n";
      line = line.Mid(space + 1) + c;
    } else {
      out += line + "\n";
      line = c == ' ' ? wxString() : wxString(c);
    }
  }
  return out + line;
}

}  // namespace

wxBEGIN_EVENT_TABLE(SideKeyPanel, wxPanel)
  EVT_KEY_DOWN(SideKeyPanel::OnKeyDown)
wxEND_EVENT_TABLE()

SideKeyPanel::SideKeyPanel(wxWindow* parent, int keyCount)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS),
      m_Progress(keyCount) {
  // White, like the corners of the key pictures.
  SetBackgroundColour(*wxWHITE);

  auto* esc = new wxStaticText(this, wxID_ANY, TR("按ESC退出"), wxPoint(20, 20), wxSize(500, 150));
  esc->SetFont(wxFontInfo(20).Bold());
  esc->SetForegroundColour(wxColour(0x2f, 0x6f, 0xd6));
  auto* hint = new wxStaticText(this, wxID_ANY, wxEmptyString, wxPoint(60, 110), wxSize(160, 500));
  hint->SetFont(wxFontInfo(12));
  hint->SetForegroundColour(wxColour(0x4a, 0x55, 0x64));
  hint->SetLabel(WrapToWidth(hint, TR("提示：根据界面中两排快捷图标，依次点击白板上相应快捷按钮，进行按键匹配操作。"), 160));

  m_Centres = sidekey::IconCentres(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                                   wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
  LoadPictures();
  for (int key = 0; key < keyCount && key < sidekey::kMaxKeys; ++key) {
    int x = 0, y = 0;
    sidekey::IconCorner(m_Centres[key], x, y);
    m_Images.push_back(new wxStaticBitmap(this, wxID_ANY, Picture(key, m_Progress.PictureState(key)),
                                          wxPoint(x, y), wxSize(35, 35)));
  }
  // Which printed keys each column stands for: the left column the keys along the board's left
  // edge, the right column those along its right edge.
  const wxString titles[2] = {TR("白板左侧的按键"), TR("白板右侧的按键")};
  for (int column = 0; column < 2; ++column) {
    const int first = column * sidekey::kKeysPerColumn;
    if (first >= static_cast<int>(m_Images.size())) break;
    auto* title = new wxStaticText(this, wxID_ANY, titles[column]);
    title->SetFont(wxFontInfo(14).Bold());
    title->SetForegroundColour(wxColour(0x2f, 0x6f, 0xd6));
    const wxRect icon = m_Images[first]->GetRect();
    // The extent in the title's own font: the best size may still be the one of the default font.
    const wxSize size = title->GetTextExtent(titles[column]) + wxSize(4, 4);
    title->SetSize(icon.x + icon.width / 2 - size.x / 2, std::max(0, icon.y - size.y - 8), size.x, size.y);
    m_Titles[column] = title;
  }
}

void SideKeyPanel::LoadPictures() {
  wxLogNull quiet;  // a missing picture shows as an empty square
  for (int state = 1; state <= 3; ++state) {
    for (int key = 0; key < sidekey::kMaxKeys; ++key) {
      wxBitmap bitmap;
      bitmap.LoadFile(sidekey::PicturePath(key, state), wxBITMAP_TYPE_BMP);
      m_Pictures[state - 1].push_back(bitmap);
    }
  }
}

bool SideKeyPanel::Advance() {
  const int current = m_Progress.Current();
  if (!m_Progress.Advance()) return false;
  m_Images[current]->SetBitmap(Picture(current, m_Progress.PictureState(current)));
  const int next = m_Progress.Current();
  m_Images[next]->SetBitmap(Picture(next, m_Progress.PictureState(next)));
  return true;
}

void SideKeyPanel::OnKeyDown(wxKeyEvent& event) { event.Skip(); }
