/*
 * Shows the side-key switch and, for some styles, the pen-key choice, saves them and runs the key
 * learning. The handlers change only m_Current, while m_Read keeps the values loaded at the start
 * for comparison. OK saves changed flags and has the server reload them. Setup saves the switch
 * alone, asks the server to start learning, then hides the dialog behind a full-screen SideKeyWin.
 * From there each advise moves that window's panel on by one key, until the last key or a failure
 * destroys the dialog.
 */
#include "MainDialog.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "ControlClient.h"
#include "ControlMessages.h"
#include "MyClient.h"
#include "OrientAdvise.h"
#include "InstallPaths.h"
#include "Log.h"
#include "SideKeyPanel.h"
#include "SideKeyWin.h"
#include "ToolSupport.h"

wxBEGIN_EVENT_TABLE(MainDialog, wxDialog)
  EVT_CHECKBOX(MainDialog::ID_ENABLE, MainDialog::OnEnable)
  EVT_RADIOBUTTON(MainDialog::ID_BLUE_PEN, MainDialog::OnBluePen)
  EVT_RADIOBUTTON(MainDialog::ID_ERASER, MainDialog::OnEraser)
  EVT_BUTTON(MainDialog::ID_OK, MainDialog::OnOk)
  EVT_BUTTON(MainDialog::ID_CANCEL, MainDialog::OnCancel)
  EVT_BUTTON(MainDialog::ID_SETUP, MainDialog::OnSetup)
  EVT_CLOSE(MainDialog::OnClose)
  EVT_IDLE(MainDialog::OnIdle)
wxEND_EVENT_TABLE()

MainDialog::MainDialog(wxWindow* parent, const wxString& title, const std::string& style, int keyCount,
                       MyClient* client)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_Style(style),
      m_nKeyCount(keyCount),
      m_pClient(client) {
  {
    // The inner block ends the log suppression right after the icon, so later toolkit messages are
    // logged again.
    wxLogNull quiet;  // the icon is optional
    wxIcon icon;
    if (icon.LoadFile("Res/Sidekey.ico", wxICON_DEFAULT_TYPE)) SetIcon(icon);
  }
  // The flags must be loaded before CreateControls, which sets the check box, the Setup button and
  // the radio buttons from m_Read.
  m_Read = sidekey::LoadFlags(paths::ConfigFile(), m_Style);
  m_Current = m_Read;
  CreateControls();
}

void MainDialog::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* first = new wxStaticBoxSizer(wxHORIZONTAL, this);
  wxWindow* firstBox = first->GetStaticBox();
  m_pEnable = new wxCheckBox(firstBox, ID_ENABLE, TR("开启软快捷"));
  m_pEnable->SetValue(m_Read.enable != 0);
  m_pSetup = new wxButton(firstBox, ID_SETUP, TR("设置"));
  m_pSetup->Enable(m_Read.enable != 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_pEnable, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 20);
  row->Add(m_pSetup, 0, wxRIGHT | wxTOP | wxBOTTOM, 10);
  first->Add(row, 0, wxLEFT | wxTOP | wxBOTTOM | wxEXPAND, 10);
  top->Add(first, 1, wxALL | wxEXPAND, 10);

  if (sidekey::HasPenKeyChoice(m_Style)) {
    auto* second = new wxStaticBoxSizer(wxHORIZONTAL, this, TR("笔架按键设置"));
    wxWindow* secondBox = second->GetStaticBox();
    auto* keys = new wxBoxSizer(wxHORIZONTAL);
    keys->Add(new wxStaticText(secondBox, wxID_ANY, TR("按键4:")), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 40);
    // wxRB_GROUP starts a new group and the eraser button joins it, so choosing one clears the
    // other.
    auto* blue = new wxRadioButton(secondBox, ID_BLUE_PEN, TR("蓝色笔"), wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    auto* eraser = new wxRadioButton(secondBox, ID_ERASER, TR("板擦"));
    (m_Read.penKey != 0 ? eraser : blue)->SetValue(true);
    keys->Add(blue, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    keys->Add(eraser, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
    second->Add(keys, 0, wxLEFT | wxTOP | wxBOTTOM | wxEXPAND, 10);
    top->Add(second, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
  }

  auto* ok = new wxButton(this, ID_OK, TR("确定"));
  auto* cancel = new wxButton(this, ID_CANCEL, TR("取消"));
  // Cancel lines up with the right end of the first row.
  const int gap = (m_pEnable->GetBestSize().x + m_pSetup->GetBestSize().x + 10) -
                  (ok->GetBestSize().x + cancel->GetBestSize().x);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(ok, 0, wxLEFT, 10);
  // With a first row of 120 + 80 + 10 and buttons of 90 + 80, the gap is 40. If the buttons are
  // wider than the row it goes negative, and 10 is used.
  wxSizerItem* cancelItem = buttons->Add(cancel, 0, wxLEFT, std::max(gap, 10));
  top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 15);

  // Screen positions are only meaningful after this layout, so the correction below has to follow
  // it.
  SetSizerAndFit(top);
  // The widths above leave out the margins of the first row and its box; line the right ends up
  // with the laid-out positions.
  const int setupRight = m_pSetup->GetScreenRect().GetRight();
  const int cancelRight = cancel->GetScreenRect().GetRight();
  if (setupRight != cancelRight) {
    // The border is on the left, so enlarging it pushes Cancel right: border 40 with right ends at
    // 300 and 285 becomes 55.
    cancelItem->SetBorder(std::max(cancelItem->GetBorder() + setupRight - cancelRight, 10));
    Fit();
  }
}

void MainDialog::OnEnable(wxCommandEvent& event) {
  m_Current.enable = event.IsChecked() ? 1 : 0;
  m_pSetup->Enable(event.IsChecked());
}

void MainDialog::OnBluePen(wxCommandEvent&) { m_Current.penKey = 0; }

void MainDialog::OnEraser(wxCommandEvent&) { m_Current.penKey = 1; }

// The results of both requests are ignored: the flags are already in the file, so an unanswered
// request does not count as a failed save.
void MainDialog::Notify() {
  RequestCount(m_pClient, true, -1);
  RequestCount(m_pClient, false, -1);
}

// Returns true without touching the file or the server when both flags equal the values read at
// the start.
bool MainDialog::SaveAndNotify() {
  if (m_Current.enable == m_Read.enable && m_Current.penKey == m_Read.penKey) return true;
  if (!sidekey::SaveFlags(paths::ConfigFile(), m_Style, m_Current)) {
    zlog::Error("side-key flags not saved (section %s)", m_Style.c_str());
    Tell(toolsupport::SaveFailedText());
    return false;
  }
  Notify();
  return true;
}

// The text is recorded before the box opens, because wxMessageBox blocks until the user closes it.
void MainDialog::Tell(const wxString& text) {
  m_LastMessage = text;
  if (!m_bQuiet) wxMessageBox(text, TR("警告"), wxOK | wxICON_ERROR | wxCENTRE, this);
}

void MainDialog::OnOk(wxCommandEvent&) {
  // A failed save keeps the dialog open: the user was told, and may try again or cancel.
  if (SaveAndNotify()) Destroy();
}

// Destroy defers the deletion of a top-level window until pending events are handled, so it may be
// called from the dialog's own handlers.
void MainDialog::OnCancel(wxCommandEvent&) { Destroy(); }

void MainDialog::OnClose(wxCloseEvent&) { Destroy(); }

void MainDialog::OnSetup(wxCommandEvent&) {
  if (m_pWin) return;
  // Only the switch is stored here; a changed pen key waits for OK.
  if (m_Current.enable != m_Read.enable) {
    if (!sidekey::SaveEnable(paths::ConfigFile(), m_Style, m_Current.enable)) {
      zlog::Error("side-key switch not saved (section %s)", m_Style.c_str());
      Tell(toolsupport::SaveFailedText());
      return;
    }
    Notify();
  }
  // Without a client the request is skipped and the window opens anyway. With one, the server must
  // accept the key count first.
  if (m_pClient && !RequestCount(m_pClient, true, m_nKeyCount, kAdvisesSaveFailed)) {
    // No full-screen learning window: a teacher at the board could not leave it.
    if (m_pClient->LastResult() == MyConnection::Result::Refused) {
      Tell(TR("没有连接白板.\nboard-server 正在运行, 但没有发现白板.\n请连接白板, 然后再次设置."));
    } else {
      Tell(toolsupport::NoAnswerText(m_pClient));
      Destroy();
    }
    return;
  }
  // Hidden, not destroyed: the dialog is the parent of the learning window and still receives the
  // advises for it.
  Hide();
  m_pWin = new SideKeyWin(this, m_nKeyCount);
  m_pWin->Centre();
  m_pWin->Show();
  wxTheApp->SetTopWindow(m_pWin);
  m_pWin->ShowFullScreen(true, wxFULLSCREEN_ALL);
}

void MainDialog::OnAdvise(const std::string& data) {
  if (!m_pWin) return;
  int error = 0;
  if (IsSaveFailedAdvise(data, &error)) {
    zlog::Error("soft-key positions not saved (error %d)", error);
    // The full-screen window is hidden first so that it cannot cover the message.
    m_pWin->Hide();
    Tell(toolsupport::PointsNotSavedText(TR("按键位置"), error));
    Destroy();
    return;
  }
  m_pWin->Touched();
  // Any advise that is not a save failure counts as a taken key. With 14 keys, 13 advises move the
  // highlight and the fourteenth makes Advance return false, which ends the run.
  if (!m_pWin->Panel()->Advance()) Destroy();
}

// Polls the key state instead of handling a key event, so Escape works whichever window has the
// focus, the learning window included. Skip lets the toolkit do its own idle work.
void MainDialog::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (wxGetKeyState(WXK_ESCAPE)) Destroy();
}
