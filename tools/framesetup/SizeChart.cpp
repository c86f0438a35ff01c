/*
 * Keeps the latest sizes and two thresholds, and repaints on each change. Top sets the vertical
 * scale from what is held, so bars and lines share one scale and stay in view.
 */
#include "SizeChart.h"

#include <wx/dcbuffer.h>

#include <algorithm>

const wxColour SizeChart::kBackground(255, 255, 255);
const wxColour SizeChart::kBar(40, 90, 200);
const wxColour SizeChart::kPenLine(0, 160, 0);
const wxColour SizeChart::kPalmLine(220, 0, 0);

namespace {
// The smallest top: an IR frame's largest measuring window ends at 80 units.
constexpr double kMinTop = 100;
constexpr int kLineWidth = 3;
}  // namespace

SizeChart::SizeChart(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(wxSize(480, 240));
  Bind(wxEVT_PAINT, &SizeChart::OnPaint, this);
}

void SizeChart::Add(int size) {
  // Negative sizes are stored as 0.
  m_Sizes.push_back(std::max(0, size));
  while (m_Sizes.size() > kBars) m_Sizes.pop_front();
  Refresh();
}

void SizeChart::SetThresholds(double pen, double palm) {
  m_Pen = pen;
  m_Palm = palm;
  Refresh();
}

double SizeChart::Top() const {
  // The minimum is divided by 1.25 because the result is multiplied by it: an empty chart tops at
  // 100, a largest size of 200 gives 250.
  double top = std::max({kMinTop / 1.25, m_Pen, m_Palm});
  for (int s : m_Sizes) top = std::max(top, static_cast<double>(s));
  return top * 1.25;
}

void SizeChart::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(kBackground));
  dc.Clear();
  const double top = Top();
  // Pixels count downwards: at height 240 and top 100, a size of 80 lands on row 48.
  auto y = [&](double v) { return size.y - 1 - static_cast<int>(v / top * (size.y - 1)); };
  const int slot = size.x / kBars;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kBar));
  // Newest in the right-most slot.
  int i = kBars - static_cast<int>(m_Sizes.size());
  for (int s : m_Sizes) {
    const int y0 = y(s);
    dc.DrawRectangle(i * slot + 2, y0, slot - 4, size.y - y0);
    ++i;
  }
  for (const auto& line : {std::make_pair(m_Pen, kPenLine), std::make_pair(m_Palm, kPalmLine)}) {
    // A threshold of 0 means none is set.
    if (line.first <= 0) continue;
    dc.SetBrush(wxBrush(line.second));
    dc.DrawRectangle(0, y(line.first) - kLineWidth / 2, size.x, kLineWidth);
  }
}
