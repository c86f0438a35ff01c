/*
 * Shows the stored pen button choice and writes it back on OK. The constructor loads the values,
 * builds the controls and then fills them, in that order, since filling needs both. The event
 * handlers change only m_Values, and OnOk alone carries them to the file and then informs the
 * server. Every way of closing goes through Destroy, which deletes the dialog later, together with
 * the client it owns.
 */
#include "MyDialog.h"

#include <wx/bitmap.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "InstallPaths.h"
#include "ControlMessages.h"
#include "Log.h"
#include "MyClient.h"
#include "ToolSupport.h"

wxBEGIN_EVENT_TABLE(MyDialog, wxDialog)
  EVT_RADIOBUTTON(MyDialog::ID_DEFAULT, MyDialog::OnDefault)
  EVT_RADIOBUTTON(MyDialog::ID_CUSTOM, MyDialog::OnCustom)
  EVT_COMBOBOX(MyDialog::ID_FRONT, MyDialog::OnFront)
  EVT_COMBOBOX(MyDialog::ID_BACK, MyDialog::OnBack)
  EVT_BUTTON(MyDialog::ID_OK, MyDialog::OnOk)
  EVT_BUTTON(MyDialog::ID_CANCEL, MyDialog::OnCancel)
  EVT_CLOSE(MyDialog::OnClose)
wxEND_EVENT_TABLE()

namespace {

wxBitmapComboBox* MakeActionCombo(wxWindow* parent, int id) {
  auto* combo = new wxBitmapComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(169, 40), 0,
                                     nullptr, wxCB_READONLY);
  // Entries are added in table order, because the handlers store the list position as the action
  // index.
  for (const PenAction& action : penset::Actions()) {
    wxBitmap bitmap;
    {
      wxLogNull quiet;  // a missing picture leaves the entry without one
      bitmap.LoadFile(action.bitmap, wxBITMAP_TYPE_BMP);
    }
    // An action without a picture is still added; skipping it would shift the later entries onto
    // wrong indexes.
    combo->Append(TR(action.name), bitmap.IsOk() ? bitmap : wxNullBitmap);
  }
  return combo;
}

}  // namespace

MyDialog::MyDialog(wxWindow* parent, const std::string& style)
    : wxDialog(parent, wxID_ANY, TR("电子笔按键设置"), wxDefaultPosition, wxSize(401, 420),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX),
      m_Style(style) {
  {
    // Without this a missing icon file would raise a log message; the dialog then just keeps the
    // default icon.
    wxLogNull quiet;
    wxIcon icon;
    if (icon.LoadFile("Res/ETPanSet.png", wxBITMAP_TYPE_PNG)) SetIcon(icon);
  }
  m_Values = penset::Load(paths::ConfigFile(), m_Style);
  zlog::Trace("LogInfo", "penset style: %s", m_Style.c_str());
  CreateControls();
  ShowValues();
}

MyDialog::~MyDialog() = default;

void MyDialog::CreateControls() {
  auto* outer = new wxStaticBoxSizer(wxVERTICAL, this, TR("电子笔按键设置"));
  wxWindow* outerBox = outer->GetStaticBox();
  // wxRB_GROUP starts the group and the next radio button joins it, so choosing one clears the
  // other. Both need the same parent for that.
  m_pDefault = new wxRadioButton(outerBox, ID_DEFAULT, TR("默认选项"), wxDefaultPosition, wxSize(-1, 30),
                                 wxRB_GROUP);
  m_pCustom = new wxRadioButton(outerBox, ID_CUSTOM, TR("自定义选项"), wxDefaultPosition, wxSize(-1, 30));
  outer->Add(m_pDefault, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  outer->Add(m_pCustom, 0, wxLEFT | wxRIGHT, 10);

  // The lists sit beside the inner box, not in it. The toolkit takes a box whose children are all
  // disabled out of the Tab order and puts it back only when next idle: a Tab typed right after
  // "custom" (quick typing, a busy machine) jumped past the lists that choice had just enabled.
  auto* inner = new wxStaticBoxSizer(wxVERTICAL, outerBox, TR("按键设置"));
  auto* grid = new wxFlexGridSizer(2, 2, 24, 8);
  grid->Add(new wxStaticText(outerBox, wxID_ANY, TR("前键单击"), wxDefaultPosition, wxSize(100, -1)), 0,
            wxALIGN_CENTER_VERTICAL);
  m_pFront = MakeActionCombo(outerBox, ID_FRONT);
  grid->Add(m_pFront, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(outerBox, wxID_ANY, TR("后键单击"), wxDefaultPosition, wxSize(100, -1)), 0,
            wxALIGN_CENTER_VERTICAL);
  m_pBack = MakeActionCombo(outerBox, ID_BACK);
  grid->Add(m_pBack, 0, wxALIGN_CENTER_VERTICAL);
  // This spacer and the one after the grid share the spare height, which keeps the grid vertically
  // centred.
  inner->AddStretchSpacer();
  inner->Add(grid, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 15);
  inner->AddStretchSpacer();
  outer->Add(inner, 1, wxEXPAND | wxALL, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, ID_OK, TR("确定"));
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 10);
  buttons->Add(new wxButton(this, ID_CANCEL, TR("取消")), 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(outer, 1, wxEXPAND | wxALL, 12);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizer(top);
  Layout();
  ok->SetFocus();
  Centre();
}

void MyDialog::ShowValues() {
  // A stored index the list cannot show leaves the box empty; the value itself is kept.
  m_pFront->SetSelection(penset::ComboPosition(m_Values.front));
  m_pBack->SetSelection(penset::ComboPosition(m_Values.back));
  const bool isDefault = m_Values.isDefault != 0;
  (isDefault ? m_pDefault : m_pCustom)->SetValue(true);
  EnableCombos(!isDefault);
}

void MyDialog::EnableCombos(bool enable) {
  m_pFront->Enable(enable);
  m_pBack->Enable(enable);
}

// Takes over ownership and drops a client held before. Without this call m_pClient stays null, and
// OnOk then saves without sending.
void MyDialog::SetClient(std::unique_ptr<MyClient> client, bool connected) {
  m_pClient = std::move(client);
  m_bConnected = connected;
}

// Closes without asking or saving, so choices not yet confirmed are lost.
void MyDialog::OnServerGone() {
  zlog::Out("gfgg\n");
  Destroy();
}

bool MyDialog::ConfirmSave() {
  wxMessageDialog ask(this, TR("保存并退出？"), "Message box", wxYES_NO);
  return ask.ShowModal() == wxID_YES;
}

// Only the flag changes. The front and back indexes stay as they are, so going back to the custom
// choice finds the earlier actions again, and OK writes them even while the default is active.
void MyDialog::OnDefault(wxCommandEvent&) {
  EnableCombos(false);
  m_Values.isDefault = 1;
}

void MyDialog::OnCustom(wxCommandEvent&) {
  EnableCombos(true);
  m_Values.isDefault = 0;
}

// The list position is the action index, so it is stored without conversion.
void MyDialog::OnFront(wxCommandEvent& event) { m_Values.front = event.GetSelection(); }

void MyDialog::OnBack(wxCommandEvent& event) { m_Values.back = event.GetSelection(); }

void MyDialog::OnOk(wxCommandEvent&) {
  // After a No the dialog stays open with the choices made so far, and neither file nor server is
  // touched.
  if (!ConfirmSave()) return;
  // The file first: the server reads it when the start-advise arrives.
  if (!penset::Save(paths::ConfigFile(), m_Style, m_Values)) {
    zlog::Error("pen-tray setting not saved (section %s)", m_Style.c_str());
    // The dialog stays: the user was told and may try again or cancel.
    m_LastMessage = toolsupport::SaveFailedText();
    if (!m_bQuiet) wxMessageBox(m_LastMessage, TR("警告"), wxOK | wxICON_ERROR | wxCENTRE, this);
    return;
  }
  // The flag tells how the connection attempt ended, while IsConnected asks for the state now. A
  // setting that was saved but cannot be announced still closes the dialog as a success.
  if (m_bConnected && m_pClient && m_pClient->IsConnected()) m_pClient->StartAdvise("PENSET");
  Destroy();
}

void MyDialog::OnCancel(wxCommandEvent&) { Destroy(); }

// The dialog is not modal, so it must be destroyed: if it were merely hidden, it would remain a
// top-level window and keep the application running.
void MyDialog::OnClose(wxCloseEvent&) { Destroy(); }
