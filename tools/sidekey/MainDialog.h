// The side-key settings dialog: soft keys on or off, the IRX frame's pen-key choice, and the
// start of the learning run in a full-screen window.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "SideKeySetup.h"

class MyClient;
class SideKeyWin;
class wxButton;
class wxCheckBox;

class MainDialog : public wxDialog {
 public:
  enum {
    ID_OK = 7001,
    ID_CANCEL = 7002,
    ID_SETUP = 7003,
    ID_ENABLE = 7004,
    ID_BLUE_PEN = 7005,
    ID_ERASER = 7006,
  };

  // client: the tool's control-channel client (not owned; may be null or unconnected).
  MainDialog(wxWindow* parent, const wxString& title, const std::string& style, int keyCount,
             MyClient* client);

  // An advise from the server: the next key is taken. Ignored without a learning window.
  // An advise of the learning run: "fin" takes the current key; a failure advise (the positions
  // could not be stored) tells the user and ends the tool.
  void OnAdvise(const std::string& data = "fin");
  SideKeyWin* LearningWindow() const { return m_pWin; }
  // Tests: messages are only recorded, not shown in modal boxes.
  void SetQuiet(bool quiet) { m_bQuiet = quiet; }
  const wxString& LastMessage() const { return m_LastMessage; }

 private:
  void CreateControls();
  bool SaveAndNotify();  // false (and the user told) when the file could not be saved
  void Tell(const wxString& text);
  void Notify();  // start and stop requests with -1: the server reloads the switch

  void OnEnable(wxCommandEvent& event);
  void OnBluePen(wxCommandEvent& event);
  void OnEraser(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnSetup(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);

  std::string m_Style;
  int m_nKeyCount;
  MyClient* m_pClient;
  sidekey::SideKeyFlags m_Read;     // as read at start
  sidekey::SideKeyFlags m_Current;  // as chosen now
  wxCheckBox* m_pEnable = nullptr;
  wxButton* m_pSetup = nullptr;
  SideKeyWin* m_pWin = nullptr;
  bool m_bQuiet = false;
  wxString m_LastMessage;

  wxDECLARE_EVENT_TABLE();
};
