#include "SideKeyWin.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/settings.h>

#include "Log.h"
#include "SideKeyPanel.h"
#include "ToolSupport.h"

SideKeyWin::SideKeyWin(wxWindow* parent, int keyCount)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
              wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y)),
              wxSTAY_ON_TOP | wxRESIZE_BORDER) {
  m_pPanel = new SideKeyPanel(this, keyCount);
  // Left of the key columns, below the hint.
  const int height = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  m_pClose = new wxButton(m_pPanel, wxID_CLOSE, TR("关闭"), wxPoint(60, std::max(420, height * 6 / 10)),
                          wxSize(180, std::max(48, height / 18)));
  m_pClose->SetFont(wxFontInfo(20).Bold());
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Leave(); });
  // The settings dialog also sees Esc held at an idle moment; a quick tap can be over before
  // that, so a key press of Esc here leaves the learning screen too.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
      event.Skip();
      return;
    }
    if (m_OnEscape)
      m_OnEscape();
    else if (GetParent())
      GetParent()->Destroy();
  });
  m_IdleTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    zlog::Trace("Sidekey", "no touch for %d ms: leaving the learning screen", m_IdleLimitMs);
    Leave();
  });
  m_IdleTimer.StartOnce(m_IdleLimitMs);
}

void SideKeyWin::Touched() { m_IdleTimer.StartOnce(m_IdleLimitMs); }

void SideKeyWin::SetIdleLimitMs(int ms) {
  m_IdleLimitMs = ms;
  m_IdleTimer.StartOnce(m_IdleLimitMs);
}

void SideKeyWin::Leave() {
  m_IdleTimer.Stop();
  // The settings dialog owns this window and ends the tool with it.
  (GetParent() ? GetParent() : this)->Destroy();
}
