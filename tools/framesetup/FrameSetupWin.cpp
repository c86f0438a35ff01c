/*
 * Builds the window from the row's flags and turns measured sizes into two saved thresholds. Each
 * size arrives through OnMeasured, is drawn in the chart and is offered to the step sequence; when
 * a step completes, ShowStep updates the guide text or, at the end, proposes thresholds. Save
 * becomes available only for such a proposal, and OnSave writes it to the configuration before
 * telling the daemon. The speed slider works apart from this: it stores its value and sends it at
 * once.
 */
#include "FrameSetupWin.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cstdlib>

#include "ConfigXML.h"
#include "InstallPaths.h"
#include "Log.h"
#include "MyClient.h"
#include "SizeChart.h"
#include "ControlMessages.h"
#include "ToolSupport.h"

namespace {
enum { ID_MEASURE = 7100, ID_SAVE, ID_SPEED };
}

FrameSetupWin::FrameSetupWin(const framestyles::Row* row, const std::string& section,
                             MyClient* client, const wxString& reason)
    : wxFrame(nullptr, wxID_ANY, TR("Touch frame setup")), m_pRow(row), m_Section(section),
      m_pClient(client) {
  auto* panel = new wxPanel(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_pInfo = new wxStaticText(panel, wxID_ANY, row ? TR(row->label.c_str()) + " (" + section + ")" : reason);
  sizer->Add(m_pInfo, 0, wxALL, 10);
  // Each part is built only when its flag is set, so the chart, guide, Save button and slider
  // pointers stay null otherwise. Without a row the window has just the reason and the Close
  // button.
  if (row && row->sizes) BuildSizes(panel, sizer);
  if (row && row->speed) BuildSpeed(panel, sizer);
  auto* close = new wxButton(panel, wxID_CLOSE);
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  sizer->Add(close, 0, wxALIGN_RIGHT | wxALL, 10);
  panel->SetSizer(sizer);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(outer);
}

void FrameSetupWin::BuildSizes(wxWindow* panel, wxSizer* sizer) {
  m_pGuide = new wxStaticText(panel, wxID_ANY, TR("Touch the frame to see its sizes"),
                              wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  wxFont big = m_pGuide->GetFont();
  big.SetPointSize(24);
  big.MakeBold();
  m_pGuide->SetFont(big);
  sizer->Add(m_pGuide, 0, wxEXPAND | wxALL, 10);
  m_pChart = new SizeChart(panel);
  sizer->Add(m_pChart, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* measure = new wxButton(panel, ID_MEASURE, TR("Measure"));
  m_pSave = new wxButton(panel, ID_SAVE, TR("Save"));
  m_pSave->Disable();
  buttons->Add(measure, 0, wxRIGHT, 10);
  buttons->Add(m_pSave, 0);
  sizer->Add(buttons, 0, wxALL, 10);
  measure->Bind(wxEVT_BUTTON, &FrameSetupWin::OnMeasure, this);
  // The keyboard starts on Measure (a board without a keyboard nearby is worked with a mouse).
  measure->SetFocus();
  m_pSave->Bind(wxEVT_BUTTON, &FrameSetupWin::OnSave, this);
  // The chart must exist by now, since the stored thresholds are drawn in it; after that the
  // daemon is asked for the live sizes.
  LoadThresholds();
  Ask("data");
}

void FrameSetupWin::BuildSpeed(wxWindow* panel, wxSizer* sizer) {
  int speed = 0;
  {
    CConfigXML cfg;
    // A missing file leaves speed at 0, the accurate end; any non-zero value puts the slider at 1.
    if (cfg.Open(paths::ConfigFile())) cfg.GetInt(m_Section.c_str(), "Flag", "Is_SpeedFirst", speed, 0);
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(panel, wxID_ANY, TR("Pointer: accurate")), 0, wxALIGN_CENTRE_VERTICAL);
  // The daemon knows two settings (the speed-first switch), so the slider has two stops.
  m_pSpeed = new wxSlider(panel, ID_SPEED, speed ? 1 : 0, 0, 1, wxDefaultPosition, wxSize(120, -1));
  row->Add(m_pSpeed, 0, wxLEFT | wxRIGHT, 10);
  row->Add(new wxStaticText(panel, wxID_ANY, TR("fast")), 0, wxALIGN_CENTRE_VERTICAL);
  sizer->Add(row, 0, wxALL, 10);
  m_pSpeed->Bind(wxEVT_SLIDER, &FrameSetupWin::OnSpeed, this);
}

void FrameSetupWin::LoadThresholds() {
  int v1 = 0, v2 = 0;
  CConfigXML cfg;
  if (cfg.Open(paths::ConfigFile())) {
    cfg.GetInt(m_Section.c_str(), "DriverSet", "VALUE1_T", v1, 0);
    cfg.GetInt(m_Section.c_str(), "DriverSet", "VALUE2_T", v2, 0);
  }
  ShowThresholds(v1, v2);
}

void FrameSetupWin::ShowThresholds(int value1, int value2) {
  // The division is done in double to keep fractions: with a scale of 10, a stored 25 is drawn at
  // 2.5. The scale must not be zero.
  const double scale = m_pRow->scale;
  m_pChart->SetThresholds(value1 / scale, value2 / scale);
}

void FrameSetupWin::Ask(const char* item) {
  // Without a client the request is dropped silently; a refused one is only logged, and the caller
  // is not told.
  if (m_pClient && !m_pClient->StartAdvise(item))
    zlog::Out("frame-setup: \"%s\" refused\n", item);
}

void FrameSetupWin::ShowStep() {
  // Any state that is neither running nor done leaves the text as it is.
  if (m_Steps.Running()) {
    m_pGuide->SetLabel(TR(CSizeSteps::Guide(m_Steps.Current())));
  } else if (m_Steps.Current() == CSizeSteps::kDone) {
    const wxString sizes = wxString::Format(TR("pen %d, finger %d, palm %d"), m_Steps.Result(CSizeSteps::kPen),
                                            m_Steps.Result(CSizeSteps::kFinger), m_Steps.Result(CSizeSteps::kPalm));
    // Only sizes that can be separated are drawn and enable Save. Nothing else enables it, so a
    // refused measurement cannot be saved.
    if (m_Steps.Thresholds(m_pRow->scale, m_nValue1, m_nValue2)) {
      ShowThresholds(m_nValue1, m_nValue2);
      m_pSave->Enable();
      m_pGuide->SetLabel(sizes + "\n" + TR("press Save"));
    } else {
      m_pGuide->SetLabel(sizes + "\n" + TR("cannot be told apart: measure again"));
    }
  }
  // The window grows to the text (two lines with the results).
  GetSizer()->Fit(this);
}

void FrameSetupWin::OnMeasure(wxCommandEvent&) {
  // Start comes first because the item asked for below depends on the current step. Save is
  // disabled so that the previous proposal cannot be stored while new sizes come in.
  m_Steps.Start();
  m_pSave->Disable();
  if (m_pRow->autoMeasure) Ask(CSizeSteps::AutoItem(m_Steps.Current()));
  ShowStep();
}

void FrameSetupWin::OnMeasured(const std::string& data) {
  // A window without the sizes part has no chart; returning here also keeps a null row from being
  // used further down.
  if (!m_pChart) return;
  char* end = nullptr;
  const long size = std::strtol(data.c_str(), &end, 10);
  // Text that does not begin with a number is ignored; in "12 x" the 12 is used and the rest
  // dropped.
  if (end == data.c_str()) return;
  zlog::Out("frame-setup: size %ld\n", size);
  m_pChart->Add(static_cast<int>(size));
  // Each size is charted, but the guide and the daemon's measurement move on only when Take
  // reports a change.
  if (!m_Steps.Take(static_cast<int>(size))) return;
  if (m_pRow->autoMeasure) Ask(CSizeSteps::AutoItem(m_Steps.Current()));
  ShowStep();
}

void FrameSetupWin::OnSave(wxCommandEvent&) {
  CConfigXML cfg;
  // The chain stops at the first failure, so the file is saved only if both values were set. On
  // failure Save stays enabled and can be pressed again.
  bool saved = cfg.Open(paths::ConfigFile()) &&
               cfg.SetInt(m_Section.c_str(), "DriverSet", "VALUE1_T", m_nValue1) &&
               cfg.SetInt(m_Section.c_str(), "DriverSet", "VALUE2_T", m_nValue2) && cfg.Save();
  if (!saved) {
    m_pGuide->SetLabel(toolsupport::SaveFailedText());
    return;
  }
  zlog::Out("frame-setup: saved VALUE1_T=%d VALUE2_T=%d\n", m_nValue1, m_nValue2);
  // Asked for only after the file is written, so the daemon is not told of a save that failed.
  Ask("save");
  m_pSave->Disable();
  m_pGuide->SetLabel(TR("Saved"));
  m_pGuide->GetParent()->Layout();
}

void FrameSetupWin::OnSpeed(wxCommandEvent&) {
  const int value = m_pSpeed->GetValue();
  CConfigXML cfg;
  if (cfg.Open(paths::ConfigFile()) && cfg.SetInt(m_Section.c_str(), "Flag", "Is_SpeedFirst", value))
    cfg.Save();
  // The item is the slider's stop itself: "1" for fast, "0" for accurate.
  Ask(value ? "1" : "0");
}
