// The full-screen window that holds the calibration targets.
#pragma once

#include <wx/frame.h>

class OrientPanel;

class OrientWin : public wxFrame {
 public:
  // area: the rectangle of the monitor the board is on, in screen pixels; the whole screen when
  // empty.
  OrientWin(wxWindow* parent, int pointCount, wxRect area = wxRect());
  OrientPanel* Panel() const { return m_pPanel; }
  // Shows the window over its area: full screen for the whole screen, else the monitor's rectangle.
  void ShowOnArea();
  const wxRect& Area() const { return m_Area; }

 private:
  int m_PointCount;
  wxRect m_Area;
  OrientPanel* m_pPanel;
};
