// frame-setup's window: the live sizes of a touch frame with its thresholds, the guided
// measurement and saving for frames that report sizes, the speed-first switch for frames that
// take one. For anything else it only says why there is nothing to set.
#pragma once

#include <wx/frame.h>

#include <string>

#include "FrameStyles.h"
#include "SizeSteps.h"

class MyClient;
class SizeChart;
class wxButton;
class wxSlider;
class wxStaticText;

class FrameSetupWin : public wxFrame {
 public:
  // row null: nothing can be set; `reason` says why.
  FrameSetupWin(const framestyles::Row* row, const std::string& section, MyClient* client,
                const wxString& reason);

  // A size the daemon measured ("DriversSet" advise data).
  void OnMeasured(const std::string& data);

 private:
  void BuildSizes(wxWindow* panel, class wxSizer* sizer);
  void BuildSpeed(wxWindow* panel, class wxSizer* sizer);
  void LoadThresholds();
  void ShowThresholds(int value1, int value2);
  void Ask(const char* item);
  void ShowStep();
  void OnMeasure(class wxCommandEvent& event);
  void OnSave(class wxCommandEvent& event);
  void OnSpeed(class wxCommandEvent& event);

  const framestyles::Row* m_pRow;
  std::string m_Section;
  MyClient* m_pClient;
  CSizeSteps m_Steps;
  int m_nValue1 = 0;  // proposed thresholds, once measured
  int m_nValue2 = 0;
  SizeChart* m_pChart = nullptr;
  wxStaticText* m_pGuide = nullptr;
  wxStaticText* m_pInfo = nullptr;
  wxButton* m_pSave = nullptr;
  wxSlider* m_pSpeed = nullptr;
};
