// The full-screen window that holds the calibration targets.
#pragma once

#include <wx/frame.h>

class OrientPanel;

class OrientWin : public wxFrame {
 public:
  OrientWin(wxWindow* parent, int pointCount);
  OrientPanel* Panel() const { return m_pPanel; }

 private:
  int m_PointCount;
  OrientPanel* m_pPanel;
};
