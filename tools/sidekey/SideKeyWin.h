// The full-screen learning window, always on top, holding the key panel.
#pragma once

#include <wx/frame.h>

class SideKeyPanel;

class SideKeyWin : public wxFrame {
 public:
  SideKeyWin(wxWindow* parent, int keyCount);
  SideKeyPanel* Panel() const { return m_pPanel; }

 private:
  SideKeyPanel* m_pPanel;
};
