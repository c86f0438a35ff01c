// The full-screen learning window, always on top, holding the key panel. A teacher at the board
// has a pen but no keyboard: a large close button and a minute without a touch also leave it.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>

class wxButton;
class SideKeyPanel;

class SideKeyWin : public wxFrame {
 public:
  SideKeyWin(wxWindow* parent, int keyCount);
  SideKeyPanel* Panel() const { return m_pPanel; }
  wxButton* CloseButton() const { return m_pClose; }

  // A key was taken: the minute starts again.
  void Touched();
  void SetIdleLimitMs(int ms);
  // What Esc does; without it Esc ends the tool.
  void SetOnEscape(std::function<void()> onEscape) { m_OnEscape = std::move(onEscape); }

 private:
  void Leave();

  SideKeyPanel* m_pPanel;
  wxButton* m_pClose = nullptr;
  wxTimer m_IdleTimer;
  int m_IdleLimitMs = 60000;
  std::function<void()> m_OnEscape;
};
