// The calibration targets: one 30 x 30 mark per target, red for the one to touch now, grey for
// those to come, green for those taken. Around the red mark a large ring, and between the first
// two rows of targets, in large type, what to do, how far the run is and the way out.
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>
#include <vector>

#include "OrientLayout.h"

class wxButton;
class wxStaticBitmap;

class OrientPanel : public wxPanel {
 public:
  // area: the size the targets are laid out in (the monitor the board is on); the whole screen
  // when empty.
  OrientPanel(wxWindow* parent, int pointCount, wxSize area = wxSize());

  // One point was taken: advance the highlight, or end after the last point.
  void ChangeImage();
  // The last touch was not taken: the target stays and the user is told to touch it again.
  void RejectTouch();
  // What ends the run (ESC, the close button, a minute without a touch, or the last point).
  void SetOnEnd(std::function<void()> onEnd) { m_OnEnd = std::move(onEnd); }

  int Highlighted() const { return m_Highlighted; }
  bool Rejected() const { return m_bRejected; }
  const std::vector<orient::Centre>& Centres() const { return m_Centres; }
  const std::vector<wxStaticBitmap*>& Marks() const { return m_Marks; }
  // The mark each target shows now (for tests).
  const std::vector<orient::Mark>& MarkStates() const { return m_States; }
  wxButton* CloseButton() const { return m_pClose; }
  // The time without a touch after which the screen leaves by itself.
  void SetIdleLimitMs(int ms);

  // The texts shown now (for tests and screenshots).
  wxString InstructionText() const;
  wxString ProgressText() const;

 private:
  void SetMark(int index, orient::Mark mark);
  void End();
  void Touched();
  void OnKeyDown(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnIdleLimit(wxTimerEvent& event);

  int m_PointCount;
  int m_Highlighted = 0;
  bool m_bRejected = false;
  int m_IdleLimitMs = 60000;
  wxSize m_Area;
  std::vector<orient::Centre> m_Centres;
  std::vector<wxStaticBitmap*> m_Marks;
  std::vector<orient::Mark> m_States;
  wxButton* m_pClose = nullptr;
  wxTimer m_IdleTimer;
  std::function<void()> m_OnEnd;
};
