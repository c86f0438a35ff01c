// The calibration targets: one 30 x 30 mark per target, red for the one to touch now, grey for
// those to come, green for those taken.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <vector>

#include "OrientLayout.h"

class wxStaticBitmap;

class OrientPanel : public wxPanel {
 public:
  OrientPanel(wxWindow* parent, int pointCount);

  // One point was taken: advance the highlight, or end after the last point.
  void ChangeImage();
  // What ends the run (ESC or the last point); the window sets it.
  void SetOnEnd(std::function<void()> onEnd) { m_OnEnd = std::move(onEnd); }

  int Highlighted() const { return m_Highlighted; }
  const std::vector<orient::Centre>& Centres() const { return m_Centres; }
  const std::vector<wxStaticBitmap*>& Marks() const { return m_Marks; }
  // The mark each target shows now (for tests).
  const std::vector<orient::Mark>& MarkStates() const { return m_States; }

 private:
  void SetMark(int index, orient::Mark mark);
  void OnKeyDown(wxKeyEvent& event);

  int m_PointCount;
  int m_Highlighted = 0;
  std::vector<orient::Centre> m_Centres;
  std::vector<wxStaticBitmap*> m_Marks;
  std::vector<orient::Mark> m_States;
  std::function<void()> m_OnEnd;
};
