// Who made the tool and how to reach them.
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

class AboutDialog : public wxDialog {
 public:
  explicit AboutDialog(wxWindow* parent);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  wxBitmap m_Logo;
};
