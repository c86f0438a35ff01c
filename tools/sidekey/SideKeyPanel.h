// The two columns of key icons: the key to touch now is highlighted, keys already taken are
// marked, and each advise from the server moves the highlight on.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "SideKeySetup.h"

class wxStaticBitmap;
class wxStaticText;

class SideKeyPanel : public wxPanel {
 public:
  SideKeyPanel(wxWindow* parent, int keyCount);

  // The current key was taken. False when it was the last one.
  bool Advance();

  const sidekey::CLearnProgress& Progress() const { return m_Progress; }
  wxStaticBitmap* KeyImage(int key) const { return m_Images[key]; }
  const wxBitmap& Picture(int key, int state) const { return m_Pictures[state - 1][key]; }
  // The title above a column (0 left, 1 right): the board edge whose printed keys it shows;
  // null for a column that is not shown.
  wxStaticText* ColumnTitle(int column) const { return m_Titles[column]; }

 private:
  void LoadPictures();
  void OnKeyDown(wxKeyEvent& event);

  sidekey::CLearnProgress m_Progress;
  std::vector<sidekey::Centre> m_Centres;
  std::vector<wxBitmap> m_Pictures[3];  // per state, 28 each
  std::vector<wxStaticBitmap*> m_Images;
  wxStaticText* m_Titles[2] = {nullptr, nullptr};

  wxDECLARE_EVENT_TABLE();
};
