#include "OrientDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <wx/msgdlg.h>

#include "AboutDialog.h"
#include "ControlMessages.h"
#include "MyClient.h"
#include "ToolSupport.h"
#include "ControlClient.h"
#include "Log.h"
#include "OrientLayout.h"
#include "OrientPanel.h"
#include "OrientWin.h"

namespace {

enum { kIdOk = 7004, kIdCancel = 7005, kIdAbout = 7006 };
const wxSize kButtonSize(95, 30);

wxBitmap LoadPreview(const char* file) {
  const wxString path = wxString("Res/orient_res/") + file;
  wxBitmap bmp;
  if (wxFileExists(path)) bmp.LoadFile(path, wxBITMAP_TYPE_BMP);
  return bmp;
}

}  // namespace

OrientDialog::OrientDialog(const std::string& styleName, MyClient* client)
    : wxDialog(nullptr, wxID_ANY, _(L"Tavix ET PS Drivers"), wxDefaultPosition, wxSize(350, 220),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX),
      m_pClient(client) {
  wxIcon icon;
  if (wxFileExists("Res/Orient.png") && icon.LoadFile("Res/Orient.png", wxBITMAP_TYPE_PNG))
    SetIcon(icon);

  const orient::ChoiceSet set = orient::ChoicesForStyle(styleName);
  m_PointCount = set.preselected;

  auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, _(L"选择"));
  auto* radios = new wxBoxSizer(wxVERTICAL);
  for (int points : set.shown) {
    const orient::PointChoice* c = orient::ChoiceForPoints(points);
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
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizer(top);
  SetMinSize(wxSize(350, 220));
  Fit();

  about->Bind(wxEVT_BUTTON, &OrientDialog::OnAbout, this);
  ok->Bind(wxEVT_BUTTON, &OrientDialog::OnOk, this);
  cancel->Bind(wxEVT_BUTTON, &OrientDialog::OnCancel, this);
  Bind(wxEVT_CLOSE_WINDOW, &OrientDialog::OnClose, this);
  ok->SetDefault();
  ok->SetFocus();
}

void OrientDialog::Choose(int points) {
  const orient::PointChoice* c = orient::ChoiceForPoints(points);
  if (!c) return;
  m_PointCount = points;
  m_pPreview->SetBitmap(LoadPreview(c->preview));
}

void OrientDialog::OnRadio(wxCommandEvent& event) {
  for (const orient::PointChoice& c : orient::AllChoices())
    if (c.id == event.GetId()) Choose(c.points);
}

void OrientDialog::OnAbout(wxCommandEvent&) {
  auto* about = new AboutDialog(this);
  about->Centre();
  about->ShowModal();
  about->Destroy();
}

void OrientDialog::StartCalibration() {
  Hide();
  if (m_pClient && !RequestCount(m_pClient, true, m_PointCount)) {
    RunRefused();
    return;
  }
  m_pWin = new OrientWin(this, m_PointCount);
  m_pWin->Panel()->SetOnRedo([this] { return Redo(); });
  m_pWin->Centre();
  wxTheApp->SetTopWindow(m_pWin);
  m_pWin->ShowFullScreen(true, wxFULLSCREEN_ALL);
  m_pWin->Show();
}

bool OrientDialog::Redo() {
  if (!m_pClient || RequestCount(m_pClient, true, m_PointCount)) return true;
  const bool noBoard = m_pClient->LastResult() == MyConnection::Result::Refused;
  m_LastRefusal = noBoard ? TR("没有连接白板.\nboard-server 正在运行, 但没有发现白板.\n请连接白板, 然后再次开始校准.")
                          : toolsupport::NoAnswerText(m_pClient);
  if (!m_bQuietRefusal) wxMessageBox(m_LastRefusal, TR("警告"), wxOK | wxICON_ERROR | wxCENTRE);
  Destroy();
  return false;
}

void OrientDialog::RunRefused() {
  // No full-screen targets: a teacher at the board could not leave them without a keyboard.
  zlog::Message("Orient: the server did not start the run");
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

void OrientDialog::OnCancel(wxCommandEvent&) { Destroy(); }

void OrientDialog::OnClose(wxCloseEvent&) { Destroy(); }
