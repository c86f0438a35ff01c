// The live contact sizes as bars, newest on the right, with the pen and palm thresholds drawn
// across: a size at or below the green line counts as pen, above the red line as palm.
#pragma once

#include <wx/panel.h>

#include <deque>

class SizeChart : public wxPanel {
 public:
  // The bars shown; older sizes scroll out on the left.
  static constexpr int kBars = 24;
  // Colours the screenshot tests look for.
  static const wxColour kBackground, kBar, kPenLine, kPalmLine;

  explicit SizeChart(wxWindow* parent);

  void Add(int size);
  // Thresholds in size units (the configuration's values divided by the style's scale); 0: none.
  void SetThresholds(double pen, double palm);
  int Count() const { return static_cast<int>(m_Sizes.size()); }
  // A picture only: the keyboard goes to the buttons.
  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);
  // The size at the chart's top: the largest shown, with room above it.
  double Top() const;

  std::deque<int> m_Sizes;
  double m_Pen = 0;
  double m_Palm = 0;
};
