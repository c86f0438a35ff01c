/*
 * Builds a fixed-size window with an optional logo at the top, static text lines with the contact
 * details below it and an OK button in the lower right corner. OK and the title bar's close box
 * both end the modal loop, with different results, and leave destroying the window to the caller.
 */
#include "AboutDialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/stattext.h>

#include "OrientTexts.h"

namespace {
enum { kIdOk = 8001 };
constexpr int kWidth = 468;
constexpr int kHeight = 233;
constexpr int kLogoHeight = 66;
}  // namespace

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _(L"关于我们"), wxDefaultPosition, wxSize(kWidth, kHeight),
               wxCAPTION | wxCLOSE_BOX) {
  // The relative path depends on the working directory set when the application starts. Without
  // the file the bitmap stays invalid and OnPaint leaves the logo's space blank.
  if (wxFileExists("Res/Logo.bmp")) m_Logo.LoadFile("Res/Logo.bmp", wxBITMAP_TYPE_BMP);
  const wxSize client = GetClientSize();
  int y = kLogoHeight + 10;
  const char* const* lines = orienttext::ContactLines();
  for (int i = 0; i < orienttext::kContactLineCount; ++i, y += 22)
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8(lines[i]), wxPoint(24, y));
  auto* ok = new wxButton(this, kIdOk, _(L"确定"), wxDefaultPosition, wxSize(95, 30));
  ok->Move(client.x - 95 - 16, client.y - 30 - 12);
  ok->SetDefault();
  ok->Bind(wxEVT_BUTTON, &AboutDialog::OnOk, this);
  Bind(wxEVT_PAINT, &AboutDialog::OnPaint, this);
  Bind(wxEVT_CLOSE_WINDOW, &AboutDialog::OnClose, this);
}

void AboutDialog::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (m_Logo.IsOk()) dc.DrawBitmap(m_Logo, 0, 0);
}

void AboutDialog::OnOk(wxCommandEvent&) { EndModal(wxID_OK); }

void AboutDialog::OnClose(wxCloseEvent&) { EndModal(wxID_CANCEL); }
