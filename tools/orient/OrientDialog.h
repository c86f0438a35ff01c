// The choice of 4, 9, 12 or 20 calibration points, with a preview of the layout.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

#include "MonitorList.h"

class wxChoice;
class wxRadioButton;
class wxStaticBitmap;
class MyClient;
class OrientWin;

class OrientDialog : public wxDialog {
 public:
  // client: the control channel to board-server (may be null: nothing is requested).
  // monitorList / wholeScreen: the X screen's monitors; with more than one real monitor the
  // dialog asks which one the board is on.
  OrientDialog(const std::string& styleName, MyClient* client,
               std::vector<monitors::Monitor> monitorList = {}, monitors::Rect wholeScreen = {});

  int PointCount() const { return m_PointCount; }
  // The monitor choice (null with one monitor) and the area the targets will cover.
  wxChoice* MonitorChoice() const { return m_pMonitor; }
  monitors::Rect TargetArea() const;
  // The monitor the board is on as far as is known now (saved choice, primary, whole screen):
  // where the dialog opens.
  monitors::Rect BoardMonitor() const;
  OrientWin* Window() const { return m_pWin; }
  // The radio buttons shown, in display order (for tests).
  const std::vector<wxRadioButton*>& Radios() const { return m_Radios; }

  // OK: hides the choice, asks board-server for the points and shows the targets. When the
  // server refuses (no board), says so and shows the choice again; when it does not answer,
  // says so and ends.
  void StartCalibration();
  // Tests: the refusal is only recorded, not shown in a modal box.
  void SetQuietRefusal(bool quiet) { m_bQuietRefusal = quiet; }
  const wxString& LastRefusal() const { return m_LastRefusal; }

 private:
  void Choose(int points);
  void RunRefused();
  // Saves the chosen monitor; false (and the user told) when the file cannot be written.
  bool SaveMonitor();
  // "Redo" after the check: a new run of the same points; false (and the tool told and ended)
  // when the server does not start it.
  bool Redo();
  void OnRadio(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  MyClient* m_pClient;
  int m_PointCount = 9;
  std::vector<wxRadioButton*> m_Radios;
  wxStaticBitmap* m_pPreview = nullptr;
  OrientWin* m_pWin = nullptr;
  bool m_bQuietRefusal = false;
  std::vector<monitors::Monitor> m_Monitors;  // the ones offered
  monitors::Rect m_WholeScreen;
  monitors::Choice m_Saved;
  wxChoice* m_pMonitor = nullptr;
  wxString m_LastRefusal;
};
