// The pen-tray dialog: default or own actions for the front and back pen buttons. OK (after a
// Yes) writes the choice into the configuration file and then tells board-server to reload it.
#pragma once

#include <memory>
#include <string>

#include <wx/dialog.h>

#include "PenSetting.h"

class MyClient;
class wxBitmapComboBox;
class wxRadioButton;

class MyDialog : public wxDialog {
 public:
  enum {
    ID_DEFAULT = 7001,
    ID_CUSTOM = 7002,
    ID_FRONT = 7003,
    ID_BACK = 7004,
    ID_OK = 5100,
    ID_CANCEL = 5101,
  };

  // Reads the stored choice of the style's section.
  MyDialog(wxWindow* parent, const std::string& style);
  ~MyDialog() override;

  // The control-channel client; the dialog owns it and deletes it with itself.
  void SetClient(std::unique_ptr<MyClient> client, bool connected);
  // The server closed the connection: the dialog goes, and with it the tool.
  void OnServerGone();

  const PenSetValues& Values() const { return m_Values; }
  MyClient* Client() const { return m_pClient.get(); }
  // Tests: messages are only recorded, not shown in modal boxes.
  void SetQuiet(bool quiet) { m_bQuiet = quiet; }
  const wxString& LastMessage() const { return m_LastMessage; }

 protected:
  // The Yes/No question before saving; tests answer it themselves.
  virtual bool ConfirmSave();

 private:
  void CreateControls();
  void ShowValues();
  void EnableCombos(bool enable);

  void OnDefault(wxCommandEvent& event);
  void OnCustom(wxCommandEvent& event);
  void OnFront(wxCommandEvent& event);
  void OnBack(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::string m_Style;
  PenSetValues m_Values;  // m_IsDefault, m_Front, m_Back
  std::unique_ptr<MyClient> m_pClient;
  bool m_bConnected = false;
  bool m_bQuiet = false;
  wxString m_LastMessage;
  wxRadioButton* m_pDefault = nullptr;
  wxRadioButton* m_pCustom = nullptr;
  wxBitmapComboBox* m_pFront = nullptr;
  wxBitmapComboBox* m_pBack = nullptr;

  wxDECLARE_EVENT_TABLE();
};
