/*
 * Lets the user pick the number of calibration points and, with several monitors, the one the
 * board is on, then starts the run through the server. OK saves the monitor, asks the server for
 * the points and only then opens the target window, whose Redo button comes back here for a new
 * request. A refused first run brings the choice back; a request without an answer, or a failed
 * Redo, ends the dialog.
 */
#include "OrientDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/choice.h>

#include <algorithm>

#include <wx/msgdlg.h>

#include "AboutDialog.h"
#include "ConfigXML.h"
#include "ControlMessages.h"
#include "InstallPaths.h"
#include "MyClient.h"
#include "ToolSupport.h"
#include "ControlClient.h"
#include "Log.h"
#include "OrientAdvise.h"
#include "OrientLayout.h"
#include "OrientPanel.h"
#include "OrientWin.h"

namespace {

// These ids share the dialog with the radio buttons, whose ids come from AllChoices (7001 to 7003
// and 7007), so the two sets must not overlap.
enum { kIdOk = 7004, kIdCancel = 7005, kIdAbout = 7006 };
const wxSize kButtonSize(95, 30);
// This tool shows a refused touch and a failed save.
constexpr unsigned kOrientAnnounce = kAdvisesRejected | kAdvisesSaveFailed;

// Checking for the file first keeps a missing preview from raising a load error; the caller then
// gets an invalid bitmap.
wxBitmap LoadPreview(const char* file) {
  const wxString path = wxString("Res/orient_res/") + file;
  wxBitmap bmp;
  if (wxFileExists(path)) bmp.LoadFile(path, wxBITMAP_TYPE_BMP);
  return bmp;
}

}  // namespace

OrientDialog::OrientDialog(const std::string& styleName, MyClient* client,
                           std::vector<monitors::Monitor> monitorList, monitors::Rect wholeScreen)
    : wxDialog(nullptr, wxID_ANY, _(L"Tavix ET PS Drivers"), wxDefaultPosition, wxSize(350, 220),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX),
      m_pClient(client),
      m_Monitors(monitors::Offered(monitorList)),
      m_WholeScreen(wholeScreen) {
  {
    // If the file cannot be opened, m_Saved keeps its default value, and the monitor list and
    // TargetArea work from that.
    CConfigXML config;
    if (config.Open(paths::ConfigFile())) m_Saved = monitors::ReadChoice(config);
  }
  wxIcon icon;
  if (wxFileExists("Res/Orient.png") && icon.LoadFile("Res/Orient.png", wxBITMAP_TYPE_PNG))
    SetIcon(icon);

  // The preselected count and the shown ones need an entry in AllChoices, because the lookups
  // below use the returned pointer directly.
  const orient::ChoiceSet set = orient::ChoicesForStyle(styleName);
  m_PointCount = set.preselected;

  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, _(L"选择"));
  auto* radios = new wxBoxSizer(wxVERTICAL);
  for (int points : set.shown) {
    const orient::PointChoice* c = orient::ChoiceForPoints(points);
    // Only the first button carries wxRB_GROUP; the later ones join its group, so selecting one
    // clears the others.
    auto* radio = new wxRadioButton(box->GetStaticBox(), c->id, _(c->label), wxDefaultPosition,
                                    wxDefaultSize, m_Radios.empty() ? wxRB_GROUP : 0);
    radio->SetValue(points == m_PointCount);
    radio->Bind(wxEVT_RADIOBUTTON, &OrientDialog::OnRadio, this);
    radios->Add(radio, 0, wxALL, 4);
    m_Radios.push_back(radio);
  }
  box->Add(radios, 1, wxALIGN_CENTER_VERTICAL);
  m_pPreview = new wxStaticBitmap(box->GetStaticBox(), wxID_ANY,
                                  LoadPreview(orient::ChoiceForPoints(m_PointCount)->preview),
                                  wxDefaultPosition, wxSize(120, 90));
  box->Add(m_pPreview, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* about = new wxButton(this, kIdAbout, _(L"关于"), wxDefaultPosition, kButtonSize);
  auto* ok = new wxButton(this, kIdOk, _(L"确定"), wxDefaultPosition, kButtonSize);
  auto* cancel = new wxButton(this, kIdCancel, _(L"取消"), wxDefaultPosition, kButtonSize);
  buttons->Add(about, 0, wxRIGHT, 8);
  buttons->Add(ok, 0, wxRIGHT, 8);
  buttons->Add(cancel, 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(box, 1, wxEXPAND | wxALL, 8);
  // With one monitor m_pMonitor stays null, which TargetArea and SaveMonitor take to mean that
  // there was nothing to choose.
  if (m_Monitors.size() > 1) {
    // Several monitors: which one is the board on?
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, TR("白板所在的显示器:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pMonitor = new wxChoice(this, wxID_ANY);
    for (const monitors::Monitor& m : m_Monitors)
      m_pMonitor->Append(wxString::Format("%s (%d x %d, %d,%d)", wxString::FromUTF8(m.name), m.rect.width,
                                          m.rect.height, m.rect.x, m.rect.y));
    // A negative index from DefaultIndex becomes 0, so the first monitor is selected instead of
    // none.
    m_pMonitor->SetSelection(std::max(0, monitors::DefaultIndex(m_Monitors, m_Saved.name)));
    row->Add(m_pMonitor, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  }
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(top);
  // Fit shrinks the window to its contents; the minimum keeps a style with few choices from making
  // it smaller than 350 x 220.
  SetMinSize(wxSize(350, 220));
  Fit();

  about->Bind(wxEVT_BUTTON, &OrientDialog::OnAbout, this);
  ok->Bind(wxEVT_BUTTON, &OrientDialog::OnOk, this);
  cancel->Bind(wxEVT_BUTTON, &OrientDialog::OnCancel, this);
  Bind(wxEVT_CLOSE_WINDOW, &OrientDialog::OnClose, this);
  ok->SetDefault();
  // With the focus on OK, the Enter key starts a run with the preselected count at once.
  ok->SetFocus();
}

// The count and its preview change together. A count without an entry in AllChoices leaves both as
// they were.
void OrientDialog::Choose(int points) {
  const orient::PointChoice* c = orient::ChoiceForPoints(points);
  if (!c) return;
  m_PointCount = points;
  m_pPreview->SetBitmap(LoadPreview(c->preview));
}

void OrientDialog::OnRadio(wxCommandEvent& event) {
  // The radio buttons were created with the ids of this table, so the event's id leads back to the
  // point count.
  for (const orient::PointChoice& c : orient::AllChoices())
    if (c.id == event.GetId()) Choose(c.points);
}

void OrientDialog::OnAbout(wxCommandEvent&) {
  auto* about = new AboutDialog(this);
  about->Centre();
  about->ShowModal();
  about->Destroy();
}

// The entries of the choice control were appended in the order of m_Monitors, so its selection is
// an index into that list. The current selection counts here even before it has been saved.
monitors::Rect OrientDialog::TargetArea() const {
  if (m_pMonitor && m_pMonitor->GetSelection() >= 0)
    return m_Monitors[static_cast<std::size_t>(m_pMonitor->GetSelection())].rect;
  // One monitor: where the saved choice puts the board now (the whole screen unless it names
  // this monitor), the same rule board-server follows.
  return monitors::Resolve(m_Saved, m_Monitors, m_WholeScreen).rect;
}

// Returns true when there is no choice to save, so that a run with one monitor goes on.
bool OrientDialog::SaveMonitor() {
  if (!m_pMonitor || m_pMonitor->GetSelection() < 0) return true;
  const monitors::Monitor& m = m_Monitors[static_cast<std::size_t>(m_pMonitor->GetSelection())];
  const monitors::Choice choice{m.name, m.rect};
  CConfigXML config;
  if (config.Open(paths::ConfigFile()) && monitors::WriteChoice(config, choice) && config.Save()) {
    // Updated only after the file was written, so a failed save leaves the earlier choice in
    // m_Saved.
    m_Saved = choice;
    return true;
  }
  zlog::Error("Orient: the monitor choice was not saved");
  m_LastRefusal = toolsupport::SaveFailedText();
  if (!m_bQuietRefusal) wxMessageBox(m_LastRefusal, TR("警告"), wxOK | wxICON_ERROR | wxCENTRE, this);
  return false;
}

void OrientDialog::StartCalibration() {
  // The server reads the monitor when it builds the new calibration at the end of the run.
  if (!SaveMonitor()) return;
  // The dialog is hidden and not destroyed: RunRefused may show it again, and Redo needs its point
  // count and client later.
  Hide();
  // Without a client the request is skipped and the targets are shown anyway.
  if (m_pClient && !RequestCount(m_pClient, true, m_PointCount, kOrientAnnounce)) {
    RunRefused();
    return;
  }
  const monitors::Rect area = TargetArea();
  // The window is created only once the request has succeeded. Until then Window() returns null
  // and the application drops incoming advises.
  m_pWin = new OrientWin(this, m_PointCount,
                         area.Empty() ? wxRect() : wxRect(area.x, area.y, area.width, area.height));
  // The panel calls this from its Redo button and goes back to the first target only when it
  // returns true.
  m_pWin->Panel()->SetOnRedo([this] { return Redo(); });
  wxTheApp->SetTopWindow(m_pWin);
  m_pWin->ShowOnArea();
}

bool OrientDialog::Redo() {
  if (!m_pClient || RequestCount(m_pClient, true, m_PointCount, kOrientAnnounce)) return true;
  // Refused means that the server answered but did not start the run; other results are reported
  // as a missing answer.
  const bool noBoard = m_pClient->LastResult() == MyConnection::Result::Refused;
  m_LastRefusal = noBoard ? TR("没有连接白板.\nboard-server 正在运行, 但没有发现白板.\n请连接白板, 然后再次开始校准.")
                          : toolsupport::NoAnswerText(m_pClient);
  if (!m_bQuietRefusal) wxMessageBox(m_LastRefusal, TR("警告"), wxOK | wxICON_ERROR | wxCENTRE);
  // Destroy only schedules the deletion, so the panel's button handler that called Redo can still
  // return.
  Destroy();
  return false;
}

// Reached only after a failed RequestCount, so m_pClient is not null here.
void OrientDialog::RunRefused() {
  // No full-screen targets: a teacher at the board could not leave them without a keyboard.
  zlog::Message("Orient: the server did not start the run");
  // A refusal can be cured by connecting the board, so the choice is shown again and OK can be
  // pressed once more. Without an answer the dialog is destroyed.
  if (m_pClient->LastResult() == MyConnection::Result::Refused) {
    m_LastRefusal = TR("没有连接白板.\nboard-server 正在运行, 但没有发现白板.\n请连接白板, 然后再次开始校准.");
    if (m_bQuietRefusal) {
      Show();
      return;
    }
    wxMessageBox(m_LastRefusal, TR("警告"), wxOK | wxICON_WARNING | wxCENTRE, this);
    Show();
    return;
  }
  m_LastRefusal = toolsupport::NoAnswerText(m_pClient);
  if (!m_bQuietRefusal)
    wxMessageBox(m_LastRefusal, TR("警告"), wxOK | wxICON_ERROR | wxCENTRE, this);
  Destroy();
}

void OrientDialog::OnOk(wxCommandEvent&) { StartCalibration(); }

// The dialog is shown modeless, so it is destroyed here and not ended with EndModal. Neither the
// selected monitor nor a request to the server has gone out at this point.
void OrientDialog::OnCancel(wxCommandEvent&) { Destroy(); }

void OrientDialog::OnClose(wxCloseEvent&) { Destroy(); }
