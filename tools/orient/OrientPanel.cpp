#include "OrientPanel.h"

#include <algorithm>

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
  static wxBitmap bitmaps[3];
  static bool loaded[3] = {false, false, false};
  const int i = static_cast<int>(mark);
  if (!loaded[i]) {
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

// Text lines of the target screen: about 49 px high on a 1080-line screen.
int LineHeight(int areaHeight) { return std::max(18, areaHeight / 22); }
int CloseHeight(int areaHeight) { return std::max(48, areaHeight / 18); }
// Instruction, progress and hint, then the close button, centred in the band.
int TextTop(const orient::TextBand& band, int areaHeight) {
  const int content = LineHeight(areaHeight) * 17 / 5 + CloseHeight(areaHeight);
  return band.centreY - content / 2;
}
const wxColour kText(20, 20, 20);

}  // namespace

OrientPanel::OrientPanel(wxWindow* parent, int pointCount, wxSize area)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxWANTS_CHARS),
      m_PointCount(pointCount),
      m_Area(area.x > 0 && area.y > 0 ? area : ScreenSize()) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  m_Centres = orient::TargetCentres(pointCount, m_Area.x, m_Area.y);
  for (const orient::Centre& c : m_Centres) {
    const orient::Corner at = orient::MarkCorner(c);
    m_Marks.push_back(new wxStaticBitmap(this, wxID_ANY, wxNullBitmap, wxPoint(at.x, at.y),
                                         wxSize(orient::kMarkSize, orient::kMarkSize)));
    m_States.push_back(orient::Mark::Grey);
  }
  SetMark(0, orient::Mark::Red);
  if (KnownCount(pointCount))
    for (std::size_t i = 1; i < m_Marks.size(); ++i) SetMark(static_cast<int>(i), orient::Mark::Grey);

  // The way out for a teacher at the board, who has a pen but no keyboard.
  const orient::TextBand band = orient::TextBandFor(pointCount, m_Area.x, m_Area.y);
  const wxSize closeSize(std::max(160, m_Area.x / 10), CloseHeight(m_Area.y));
  m_pClose = new wxButton(this, wxID_CLOSE, TR("关闭"), wxDefaultPosition, closeSize);
  wxFont big = m_pClose->GetFont();
  big.SetPixelSize(wxSize(0, closeSize.y / 2));
  m_pClose->SetFont(big);
  m_pClose->Move((m_Area.x - closeSize.x) / 2, TextTop(band, m_Area.y) + LineHeight(m_Area.y) * 17 / 5);
  m_pClose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(); });

  Bind(wxEVT_KEY_DOWN, &OrientPanel::OnKeyDown, this);
  // Esc also while the close button has the keyboard focus.
  Bind(wxEVT_CHAR_HOOK, &OrientPanel::OnKeyDown, this);
  Bind(wxEVT_PAINT, &OrientPanel::OnPaint, this);
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    Touched();
    e.Skip();
  });
  m_IdleTimer.Bind(wxEVT_TIMER, &OrientPanel::OnIdleLimit, this);
  m_IdleTimer.StartOnce(m_IdleLimitMs);
}

void OrientPanel::SetIdleLimitMs(int ms) {
  m_IdleLimitMs = ms;
  m_IdleTimer.StartOnce(m_IdleLimitMs);
}

void OrientPanel::Touched() {
  if (m_IdleTimer.IsRunning()) m_IdleTimer.StartOnce(m_IdleLimitMs);
}

void OrientPanel::OnIdleLimit(wxTimerEvent&) {
  zlog::Trace("Orient", "no touch for %d ms: leaving the target screen", m_IdleLimitMs);
  End();
}

void OrientPanel::End() {
  m_IdleTimer.Stop();
  if (m_OnEnd) m_OnEnd();
}

void OrientPanel::SetMark(int index, orient::Mark mark) {
  if (index < 0 || index >= static_cast<int>(m_Marks.size())) return;
  m_States[index] = mark;
  m_Marks[index]->SetBitmap(MarkBitmap(mark));
}

void OrientPanel::ChangeImage() {
  zlog::Trace("Orient", "in OrientPanel ChangeImage %d %d", m_Highlighted, m_PointCount);
  Touched();
  m_bRejected = false;
  if (m_Highlighted + 1 < m_PointCount) {
    SetMark(m_Highlighted, orient::Mark::Green);
    SetMark(m_Highlighted + 1, orient::Mark::Red);
    ++m_Highlighted;
    Refresh();
  } else {
    End();
  }
}

void OrientPanel::RejectTouch() {
  Touched();
  m_bRejected = true;
  Refresh();
}

wxString OrientPanel::InstructionText() const {
  return m_bRejected ? TR("没有点中目标. 请再次点击红色目标的中心") : TR("请用笔点击红色目标的中心");
}

wxString OrientPanel::ProgressText() const {
  return wxString::Format(TR("第 %d 个, 共 %d 个"), m_Highlighted + 1, m_PointCount);
}

void OrientPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // A large ring around the target to touch; the mark itself stays in its centre.
  if (m_Highlighted < static_cast<int>(m_Centres.size())) {
    const orient::Centre& c = m_Centres[m_Highlighted];
    const int r = orient::RingRadius(m_PointCount, m_Area.x, m_Area.y);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(kRed, std::max(3, r / 8)));
    dc.DrawCircle(static_cast<int>(c.x), static_cast<int>(c.y), r);
    dc.SetPen(wxPen(kRed, 2));
    dc.DrawLine(static_cast<int>(c.x) - r, static_cast<int>(c.y), static_cast<int>(c.x) + r,
                static_cast<int>(c.y));
    dc.DrawLine(static_cast<int>(c.x), static_cast<int>(c.y) - r, static_cast<int>(c.x),
                static_cast<int>(c.y) + r);
  }
  const orient::TextBand band = orient::TextBandFor(m_PointCount, m_Area.x, m_Area.y);
  const int line = LineHeight(m_Area.y);
  wxFont font = GetFont();
  font.SetPixelSize(wxSize(0, line));
  font.SetWeight(wxFONTWEIGHT_BOLD);
  dc.SetFont(font);
  dc.SetTextForeground(m_bRejected ? kRed : kText);
  const int top = TextTop(band, m_Area.y);
  const wxString what = InstructionText();
  const wxSize whatSize = dc.GetTextExtent(what);
  dc.DrawText(what, (m_Area.x - whatSize.x) / 2, top);
  dc.SetTextForeground(kText);
  const wxString progress = ProgressText();
  const wxSize progSize = dc.GetTextExtent(progress);
  dc.DrawText(progress, (m_Area.x - progSize.x) / 2, top + line * 7 / 5);
  font.SetPixelSize(wxSize(0, std::max(12, line / 2)));
  font.SetWeight(wxFONTWEIGHT_NORMAL);
  dc.SetFont(font);
  dc.SetTextForeground(wxColour(90, 90, 90));
  const wxString hint = TR("按 Esc 或点“关闭”退出. 一分钟没有触摸时自动退出.");
  const wxSize hintSize = dc.GetTextExtent(hint);
  dc.DrawText(hint, (m_Area.x - hintSize.x) / 2, top + line * 13 / 5);
}

void OrientPanel::OnKeyDown(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) {
    End();
    return;
  }
  event.Skip();
}
