/*
 * Draws the targets and walks through a run as a state machine kept in m_Phase. During Targets the
 * server's messages arrive as ChangeImage, RejectTouch or SaveFailed; after the last point Check
 * collects mouse clicks, and Result shows how far they fell from their targets. Restart leads back
 * to Targets, while Esc, the idle timer and the Close and Done buttons lead to End. Buttons and
 * painted text both depend on the phase, so a phase change has to be followed by PlaceButtons and
 * a repaint.
 */
#include "OrientPanel.h"

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/filefn.h>
#include <wx/settings.h>
#include <wx/statbmp.h>

#include "Log.h"
#include "ToolSupport.h"

namespace {

bool KnownCount(int n) { return n == 4 || n == 9 || n == 12 || n == 20; }

// The marks, white drawn transparent; loaded once.
const wxBitmap& MarkBitmap(orient::Mark mark) {
  // Both arrays are indexed by the value of the Mark, so their length must cover the whole
  // enumeration.
  static wxBitmap bitmaps[3];
  static bool loaded[3] = {false, false, false};
  const int i = static_cast<int>(mark);
  if (!loaded[i]) {
    // Set before the load is tried, so a missing file is looked for once and not at each change of
    // colour. Its mark then stays an invalid bitmap.
    loaded[i] = true;
    const wxString path = wxString("Res/orient_res/") + orient::MarkFile(mark);
    if (wxFileExists(path) && bitmaps[i].LoadFile(path, wxBITMAP_TYPE_BMP))
      bitmaps[i].SetMask(new wxMask(bitmaps[i], *wxWHITE));
  }
  return bitmaps[i];
}

wxSize ScreenSize() {
  return wxSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
}

const wxColour kRed(220, 0, 0);
const wxColour kText(20, 20, 20);
const wxColour kGreen(30, 140, 60);

// One eighteenth of the height, 60 px for 1080, but not less than 48 so that a pen can still hit
// the button.
int CloseHeight(int areaHeight) { return std::max(48, areaHeight / 18); }
// Text lines of the target screen: about 49 px high on a 1080-line screen, smaller where the
// band between the targets is narrow.
int LineHeight(const orient::TextBand& band, int areaHeight) {
  const int wanted = std::max(18, areaHeight / 22);
  // The text block takes 17/5 of a line height and the buttons take the rest of the band. With 20
  // points on 1920 x 1080 the band is 211 px high, so (211 - 60) * 5 / 17 = 44 px is used in place
  // of the wanted 49.
  const int fits = (band.height - CloseHeight(areaHeight)) * 5 / 17;
  // The lower limit of 14 px wins even when the band has no room for it.
  return std::max(14, std::min(wanted, fits));
}
// Instruction, progress and hint, then the buttons, centred in the band.
int TextTop(const orient::TextBand& band, int areaHeight) {
  // The factor 17/5 must agree with LineHeight and PlaceButtons, or the buttons would overlap the
  // text.
  const int content = LineHeight(band, areaHeight) * 17 / 5 + CloseHeight(areaHeight);
  return band.centreY - content / 2;
}

wxButton* BigButton(wxWindow* parent, int id, const wxString& label, const wxSize& size) {
  auto* b = new wxButton(parent, id, label, wxDefaultPosition, size);
  wxFont font = b->GetFont();
  // The label is half as high as the button, so it grows with the area as the button does.
  font.SetPixelSize(wxSize(0, size.y / 2));
  b->SetFont(font);
  return b;
}

void DrawRing(wxDC& dc, const orient::Centre& c, int r) {
  const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(kRed, std::max(3, r / 8)));
  dc.DrawCircle(x, y, r);
  dc.SetPen(wxPen(kRed, 2));
  // The cross runs through the full ring and meets at the exact point to touch.
  dc.DrawLine(x - r, y, x + r, y);
  dc.DrawLine(x, y - r, x, y + r);
}

void DrawCentred(wxDC& dc, const wxString& text, int width, int y) {
  dc.DrawText(text, (width - dc.GetTextExtent(text).x) / 2, y);
}

}  // namespace

OrientPanel::OrientPanel(wxWindow* parent, int pointCount, wxSize area)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxWANTS_CHARS),
      m_PointCount(pointCount),
      m_Area(area.x > 0 && area.y > 0 ? area : ScreenSize()) {
  // The buffered paint DC in OnPaint needs this style. The system then no longer erases the
  // background, so OnPaint has to clear it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  // Positions are computed from m_Area and not from the panel's real size, so the window has to
  // cover that same area for targets and clicks to match.
  m_Centres = orient::TargetCentres(pointCount, m_Area.x, m_Area.y);
  m_CheckCentres = orient::CheckCentres(pointCount, m_Area.x, m_Area.y);
  for (const orient::Centre& c : m_Centres) {
    const orient::Corner at = orient::MarkCorner(c);
    m_Marks.push_back(new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxPoint(at.x, at.y),
                                         wxSize(orient::kMarkSize, orient::kMarkSize)));
    // m_States runs parallel to m_Marks; SetMark uses one index for both.
    m_States.push_back(orient::Mark::Grey);
  }
  SetMark(0, orient::Mark::Red);
  if (KnownCount(pointCount))
    for (std::size_t i = 1; i < m_Marks.size(); ++i) SetMark(static_cast<int>(i), orient::Mark::Grey);

  // The way out for a teacher at the board, who has a pen but no keyboard.
  const wxSize buttonSize(std::max(160, m_Area.x / 10), CloseHeight(m_Area.y));
  m_pClose = BigButton(this, wxID_CLOSE, TR("关闭"), buttonSize);
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(); });
  m_pRedo = BigButton(this, wxID_ANY, TR("重新校准"), buttonSize);
  m_pRedo->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The callback requests a new run from the server. The screen goes back to the first target
    // only if that succeeded; otherwise the result stays as it is.
    if (m_OnRedo && m_OnRedo()) Restart();
  });
  m_pDone = BigButton(this, wxID_ANY, TR("完成"), buttonSize);
  m_pDone->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(); });
  PlaceButtons();

  Bind(wxEVT_KEY_DOWN, &OrientPanel::OnKeyDown, this);
  // Esc also while a button has the keyboard focus.
  Bind(wxEVT_CHAR_HOOK, &OrientPanel::OnKeyDown, this);
  Bind(wxEVT_PAINT, &OrientPanel::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &OrientPanel::OnLeftDown, this);
  // Moving the pointer is enough to count as activity, so the idle limit does not run out while
  // somebody is still aiming.
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    Touched();
    e.Skip();
  });
  m_IdleTimer.Bind(wxEVT_TIMER, &OrientPanel::OnIdleLimit, this);
  m_IdleTimer.StartOnce(m_IdleLimitMs);
}

orient::TextBand OrientPanel::Band() const {
  switch (m_Phase) {
    case Phase::Targets:
      return orient::TextBandFor(m_PointCount, m_Area.x, m_Area.y);
    case Phase::Check:
      return orient::CheckBandFor(m_PointCount, m_Area.x, m_Area.y);
    case Phase::Result:
    case Phase::Failed:
      break;
  }
  // No target has to be touched in these phases, so the text gets a band half as high as the area,
  // centred in it.
  return {m_Area.y / 2, m_Area.y / 2};
}

void OrientPanel::PlaceButtons() {
  const orient::TextBand band = Band();
  // The buttons start where the text block ends, using the same line height and factor as TextTop.
  const int y = TextTop(band, m_Area.y) + LineHeight(band, m_Area.y) * 17 / 5;
  const wxSize size = m_pClose->GetSize();
  const bool result = m_Phase == Phase::Result;
  // Close belongs to the targets, the check and the failure; the result replaces it with Redo and
  // Done.
  m_pClose->Show(!result);
  m_pRedo->Show(result);
  m_pDone->Show(result);
  m_pClose->Move((m_Area.x - size.x) / 2, y);
  if (!result) return;
  // A large error offers "Redo" first (on the left, and as the default).
  wxButton* first = m_Result.large ? m_pRedo : m_pDone;
  wxButton* second = m_Result.large ? m_pDone : m_pRedo;
  const int gap = size.x / 4;
  // The pair lies evenly about the middle. Buttons 192 px wide in an area of 1920 get a gap of 48
  // and start at 744 and 984.
  first->Move(m_Area.x / 2 - gap / 2 - size.x, y);
  second->Move(m_Area.x / 2 + gap / 2, y);
  first->SetDefault();
  first->SetFocus();
}

void OrientPanel::SetIdleLimitMs(int ms) {
  m_IdleLimitMs = ms;
  m_IdleTimer.StartOnce(m_IdleLimitMs);
}

void OrientPanel::Touched() {
  // Starting a running timer again resets its countdown. A stopped one is left alone, so late
  // pointer motion after End does not set it going again.
  if (m_IdleTimer.IsRunning()) m_IdleTimer.StartOnce(m_IdleLimitMs);
}

void OrientPanel::OnIdleLimit(wxTimerEvent&) {
  zlog::Trace("Orient", "no touch for %d ms: leaving the target screen", m_IdleLimitMs);
  End();
}

void OrientPanel::End() {
  // Stopped first, so the idle limit cannot call End a second time while the window is closing.
  m_IdleTimer.Stop();
  if (m_OnEnd) m_OnEnd();
}

void OrientPanel::SetMark(int index, orient::Mark mark) {
  // An index outside the list is ignored, which also covers a panel without marks.
  if (index < 0 || index >= static_cast<int>(m_Marks.size())) return;
  m_States[index] = mark;
  m_Marks[index]->SetBitmap(MarkBitmap(mark));
}

void OrientPanel::ChangeImage() {
  zlog::Trace("Orient", "in OrientPanel ChangeImage %d %d", m_Highlighted, m_PointCount);
  // A message that arrives during the check, the result or a failure must not move the highlight.
  if (m_Phase != Phase::Targets) return;
  Touched();
  m_bRejected = false;
  // With 9 points the first message turns mark 0 green and mark 1 red. The ninth finds
  // m_Highlighted at 8 and goes on to the check, or ends when the check is off or has no targets.
  if (m_Highlighted + 1 < m_PointCount) {
    SetMark(m_Highlighted, orient::Mark::Green);
    SetMark(m_Highlighted + 1, orient::Mark::Red);
    ++m_Highlighted;
    Refresh();
  } else if (m_bCheck && !m_CheckCentres.empty()) {
    StartCheck();
  } else {
    End();
  }
}

void OrientPanel::RejectTouch() {
  if (m_Phase != Phase::Targets) return;
  Touched();
  zlog::Out("target %d: touch not taken\n", m_Highlighted);
  // The highlight stays on the same target. The flag turns the instruction into a red request to
  // try again, until a point is taken or the run restarts.
  m_bRejected = true;
  Refresh();
}

void OrientPanel::SaveFailed(int error) {
  // Accepted only while targets are shown: once the last point has moved the panel on to the
  // check, a save failure no longer changes the screen.
  if (m_Phase != Phase::Targets) return;
  Touched();
  m_SaveError = error;
  m_Phase = Phase::Failed;
  zlog::Out("calibration not saved: %s\n", error > 0 ? strerror(error) : "unknown error");
  // The marks are child windows and would stay visible over whatever OnPaint draws, so they have
  // to be hidden.
  for (wxStaticBitmap* mark : m_Marks) mark->Hide();
  PlaceButtons();
  Refresh();
}

void OrientPanel::StartCheck() {
  m_Phase = Phase::Check;
  // The number of clicks is also the index of the current check target, so emptying the list
  // starts at the first one.
  m_Clicks.clear();
  zlog::Out("check: %d targets\n", static_cast<int>(m_CheckCentres.size()));
  for (wxStaticBitmap* mark : m_Marks) mark->Hide();
  PlaceButtons();
  Refresh();
}

void OrientPanel::TakeClick(const wxPoint& at) {
  // During the calibration, points are reported by the server, so mouse clicks count only in the
  // check.
  if (m_Phase != Phase::Check) return;
  Touched();
  zlog::Out("check click %d %d\n", at.x, at.y);
  m_Clicks.push_back({static_cast<double>(at.x), static_cast<double>(at.y)});
  // The last click changes the phase before the repaint, so OnPaint does not look for a target
  // beyond the end of the list.
  if (m_Clicks.size() >= m_CheckCentres.size()) ShowResult();
  Refresh();
}

void OrientPanel::ShowResult() {
  m_Result = orient::Evaluate(m_CheckCentres, m_Clicks, m_Area.y);
  m_Phase = Phase::Result;
  zlog::Out("check: average %.1f px, worst %.1f px%s\n", m_Result.average, m_Result.worst,
            m_Result.large ? ", large" : "");
  // The repaint is left to TakeClick, which calls Refresh after this returns.
  PlaceButtons();
}

void OrientPanel::Restart() {
  m_Phase = Phase::Targets;
  m_Highlighted = 0;
  m_bRejected = false;
  m_Clicks.clear();
  m_Result = orient::CheckResult();
  // StartCheck hid the marks and the last run left them coloured, so they are shown again and
  // reset.
  for (std::size_t i = 0; i < m_Marks.size(); ++i) {
    m_Marks[i]->Show();
    SetMark(static_cast<int>(i), i == 0 ? orient::Mark::Red : orient::Mark::Grey);
  }
  PlaceButtons();
  // Redo held the focus and is hidden now, so the panel takes the focus back to receive keys.
  SetFocus();
  Touched();
  Refresh();
}

void OrientPanel::OnLeftDown(wxMouseEvent& event) {
  TakeClick(event.GetPosition());
  event.Skip();
}

wxString OrientPanel::InstructionText() const {
  switch (m_Phase) {
    case Phase::Targets:
      return m_bRejected ? TR("没有点中目标. 请再次点击红色目标的中心") : TR("请用笔点击红色目标的中心");
    case Phase::Check:
      return TR("检查: 请用笔点击红色目标的中心");
    case Phase::Failed:
      return TR("校准没有保存. 原来的校准仍然有效.");
    case Phase::Result:
      break;
  }
  return m_Result.large ? TR("误差较大, 请重新校准.") : TR("校准良好.");
}

wxString OrientPanel::ProgressText() const {
  switch (m_Phase) {
    case Phase::Targets:
      return wxString::Format(TR("第 %d 个, 共 %d 个"), m_Highlighted + 1, m_PointCount);
    case Phase::Check:
      // After two of four clicks this reads 3 of 4, the target that is to be touched next.
      return wxString::Format(TR("第 %d 个, 共 %d 个"), static_cast<int>(m_Clicks.size()) + 1,
                              static_cast<int>(m_CheckCentres.size()));
    case Phase::Failed:
      // One line: the text band holds one line here.
      return wxString::Format(TR("原因: %s (无法写入 Config/config.xml)"),
                              m_SaveError > 0 ? wxString::FromUTF8(strerror(m_SaveError)) : TR("未知错误"));
    case Phase::Result:
      break;
  }
  return wxString::Format(TR("平均误差 %.1f 像素, 最大误差 %.1f 像素"), m_Result.average, m_Result.worst);
}

void OrientPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const int ring = orient::RingRadius(m_PointCount, m_Area.x, m_Area.y);
  // A large ring around the target to touch; during the calibration its mark sits in the middle.
  if (m_Phase == Phase::Targets && m_Highlighted < static_cast<int>(m_Centres.size()))
    DrawRing(dc, m_Centres[m_Highlighted], ring);
  if (m_Phase == Phase::Check && m_Clicks.size() < m_CheckCentres.size()) {
    const orient::Centre& c = m_CheckCentres[m_Clicks.size()];
    DrawRing(dc, c, ring);
    // The calibration marks are hidden here, so a filled dot of radius 7 (30 / 4 in whole numbers)
    // marks the centre instead.
    dc.SetBrush(wxBrush(kRed));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawCircle(static_cast<int>(c.x), static_cast<int>(c.y), orient::kMarkSize / 4);
  }
  if (m_Phase == Phase::Result) {
    // Where the pen landed for each check target: a line from the target to the click.
    dc.SetPen(wxPen(kRed, 3));
    // Click i belongs to target i, the same pairing Evaluate uses for the distances.
    for (std::size_t i = 0; i < m_Clicks.size() && i < m_CheckCentres.size(); ++i) {
      const orient::Centre& t = m_CheckCentres[i];
      const orient::Centre& k = m_Clicks[i];
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawCircle(static_cast<int>(t.x), static_cast<int>(t.y), orient::kMarkSize / 2);
      dc.DrawLine(static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(k.x), static_cast<int>(k.y));
      dc.SetBrush(wxBrush(kRed));
      dc.DrawCircle(static_cast<int>(k.x), static_cast<int>(k.y), 4);
    }
  }
  // Computed by the same helpers as in PlaceButtons, so the text stays above the buttons in each
  // phase.
  const orient::TextBand band = Band();
  const int line = LineHeight(band, m_Area.y);
  const int top = TextTop(band, m_Area.y);
  wxFont font = GetFont();
  font.SetPixelSize(wxSize(0, line));
  font.SetWeight(wxFONTWEIGHT_BOLD);
  dc.SetFont(font);
  const bool warn = m_bRejected || m_Phase == Phase::Failed || (m_Phase == Phase::Result && m_Result.large);
  dc.SetTextForeground(warn ? kRed : (m_Phase == Phase::Result ? kGreen : kText));
  DrawCentred(dc, InstructionText(), m_Area.x, top);
  dc.SetTextForeground(kText);
  // With a line height of 49 the progress starts 68 px and the hint 127 px below the top. The hint
  // is half a line high, so it ends before the buttons at 166.
  DrawCentred(dc, ProgressText(), m_Area.x, top + line * 7 / 5);
  font.SetPixelSize(wxSize(0, std::max(12, line / 2)));
  font.SetWeight(wxFONTWEIGHT_NORMAL);
  dc.SetFont(font);
  dc.SetTextForeground(wxColour(90, 90, 90));
  if (m_Phase != Phase::Result)
    DrawCentred(dc, TR("按 Esc 或点“关闭”退出. 一分钟没有触摸时自动退出."), m_Area.x, top + line * 13 / 5);
}

void OrientPanel::OnKeyDown(wxKeyEvent& event) {
  // Esc is not skipped, so when the hook event handles it no key-down event follows and End runs
  // once. Other keys are passed on, which lets a focused button react to them.
  if (event.GetKeyCode() == WXK_ESCAPE) {
    End();
    return;
  }
  event.Skip();
}
