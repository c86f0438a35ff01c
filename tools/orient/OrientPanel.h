// The calibration targets: one 30 x 30 mark per target, red for the one to touch now, grey for
// those to come, green for those taken. Around the red mark a large ring, and in a band free of
// targets, in large type, what to do, how far the run is and the way out.
//
// After the last point the panel checks the new calibration: the pen works as a mouse again, the
// user touches a few check targets between the calibration points, and the panel shows the
// average and the worst distance between them and the clicks, with "Redo" and "Done".
#pragma once

#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>
#include <vector>

#include "OrientCheck.h"
#include "OrientLayout.h"

class wxButton;
class wxStaticBitmap;

class OrientPanel : public wxPanel {
 public:
  enum class Phase { Targets, Check, Result, Failed };

  // area: the size the targets are laid out in (the monitor the board is on); the whole screen
  // when empty.
  OrientPanel(wxWindow* parent, int pointCount, wxSize area = wxSize());

  // One point was taken: advance the highlight; after the last point, the check.
  void ChangeImage();
  // The last touch was not taken: the target stays and the user is told to touch it again.
  void RejectTouch();
  // The server could not store the points (error: errno, 0 unknown): the user is told, the old
  // calibration stays, and there is nothing to check.
  void SaveFailed(int error);
  // A click of the pen (or mouse) during the check, in panel pixels.
  void TakeClick(const wxPoint& at);
  // Back to the first target of a new run (after "Redo").
  void Restart();

  // What ends the tool (ESC, the close button, "Done", a minute without a touch; the last point
  // when the check is off).
  void SetOnEnd(std::function<void()> onEnd) { m_OnEnd = std::move(onEnd); }
  // "Redo": asks for a new run; the panel restarts when it returns true.
  void SetOnRedo(std::function<bool()> onRedo) { m_OnRedo = std::move(onRedo); }
  void SetCheck(bool check) { m_bCheck = check; }

  Phase CurrentPhase() const { return m_Phase; }
  int Highlighted() const { return m_Highlighted; }
  bool Rejected() const { return m_bRejected; }
  const std::vector<orient::Centre>& Centres() const { return m_Centres; }
  const std::vector<orient::Centre>& CheckCentres() const { return m_CheckCentres; }
  const orient::CheckResult& Result() const { return m_Result; }
  const std::vector<wxStaticBitmap*>& Marks() const { return m_Marks; }
  // The mark each target shows now (for tests).
  const std::vector<orient::Mark>& MarkStates() const { return m_States; }
  wxButton* CloseButton() const { return m_pClose; }
  wxButton* RedoButton() const { return m_pRedo; }
  wxButton* DoneButton() const { return m_pDone; }
  // The time without a touch after which the screen leaves by itself.
  void SetIdleLimitMs(int ms);

  // The texts shown now (for tests and screenshots).
  wxString InstructionText() const;
  wxString ProgressText() const;

 private:
  void SetMark(int index, orient::Mark mark);
  void StartCheck();
  void ShowResult();
  void PlaceButtons();
  void End();
  void Touched();
  orient::TextBand Band() const;
  void OnKeyDown(wxKeyEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnIdleLimit(wxTimerEvent& event);

  int m_PointCount;
  Phase m_Phase = Phase::Targets;
  bool m_bCheck = true;
  int m_Highlighted = 0;
  bool m_bRejected = false;
  int m_IdleLimitMs = 60000;
  wxSize m_Area;
  std::vector<orient::Centre> m_Centres;
  std::vector<orient::Centre> m_CheckCentres;
  std::vector<orient::Centre> m_Clicks;
  orient::CheckResult m_Result;
  int m_SaveError = 0;
  std::vector<wxStaticBitmap*> m_Marks;
  std::vector<orient::Mark> m_States;
  wxButton* m_pClose = nullptr;
  wxButton* m_pRedo = nullptr;
  wxButton* m_pDone = nullptr;
  wxTimer m_IdleTimer;
  std::function<void()> m_OnEnd;
  std::function<bool()> m_OnRedo;
};
