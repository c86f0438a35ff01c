#include "CameraViewWin.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Log.h"
#include "ProcessImage.h"
#include "ToolSupport.h"

const wxColour CameraPicture::kSpot(255, 0, 0);
const wxColour CameraPicture::kWindow(0, 255, 0);

namespace {
// How often the window takes a new picture: about the rate a person can follow.
constexpr int kTickMs = 50;
}  // namespace

CameraPicture::CameraPicture(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(wxSize(kCamWidth * kZoom, kCamHeight * kZoom));
  Bind(wxEVT_PAINT, &CameraPicture::OnPaint, this);
}

void CameraPicture::Show(const CCameraFeed::Snapshot& snapshot) {
  m_Snapshot = snapshot;
  Refresh(false);
}

void CameraPicture::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  const CCameraFeed::Snapshot& s = m_Snapshot;
  if (s.width <= 0 || s.rgb.size() != static_cast<size_t>(s.width * s.height * 3)) return;
  wxImage image(s.width, s.height, const_cast<unsigned char*>(s.rgb.data()), true);
  dc.DrawBitmap(wxBitmap(image.Scale(s.width * kZoom, s.height * kZoom, wxIMAGE_QUALITY_NORMAL)), 0, 0);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const CCameraFeed::Window& w = s.window;
  dc.SetPen(wxPen(kWindow, 2));
  dc.DrawRectangle(w.xStart * kZoom, w.yStart * kZoom, (w.xEnd - w.xStart) * kZoom, (w.yEnd - w.yStart) * kZoom);
  // A frame a few pixels outside each spot, so the spot itself stays visible.
  dc.SetPen(wxPen(kSpot, 2));
  for (const CCameraFeed::Spot& spot : s.spots)
    dc.DrawRectangle((spot.xMin - 3) * kZoom, (spot.yMin - 3) * kZoom, (spot.xMax - spot.xMin + 7) * kZoom,
                     (spot.yMax - spot.yMin + 7) * kZoom);
}

CameraViewWin::CameraViewWin(CCameraFeed* feed, const wxString& reason)
    : wxFrame(nullptr, wxID_ANY, TR("Board camera")), m_pFeed(feed), m_Tick(this) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_pInfo = new wxStaticText(this, wxID_ANY, feed ? TR("Starting the camera...") : reason);
  sizer->Add(m_pInfo, 0, wxALL, 8);
  if (feed) {
    m_pPicture = new CameraPicture(this);
    sizer->Add(m_pPicture, 0, wxALL, 8);
    Bind(wxEVT_TIMER, &CameraViewWin::OnTick, this);
    m_Tick.StartOnce(kTickMs);
  }
  SetSizerAndFit(sizer);
  Bind(wxEVT_CHAR_HOOK, &CameraViewWin::OnKey, this);
  Bind(wxEVT_CLOSE_WINDOW, &CameraViewWin::OnClose, this);
}

void CameraViewWin::OnClose(wxCloseEvent& event) {
  // The window goes, and the program ends, when the toolkit next idles: no more ticks before.
  m_Tick.Stop();
  event.Skip();
}

void CameraViewWin::OnKey(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE)
    Close();
  else
    event.Skip();
}

void CameraViewWin::OnTick(wxTimerEvent&) {
  const CCameraFeed::Snapshot s = m_pFeed->Take();
  if (!m_pFeed->Running()) {
    m_pInfo->SetLabel(TR("The camera stopped sending pictures."));
    return;
  }
  // The next tick a whole period after this one's work, not on a fixed beat: on a slow machine a
  // tick and its painting can take longer than the period, and a timer always due would leave the
  // toolkit no idle time, in which it closes windows and ends the program.
  m_Tick.StartOnce(kTickMs);
  m_pPicture->Show(s);
  m_pInfo->SetLabel(wxString::Format(TR("%.1f frames/s   exposure step %d (%d)   spots %d%s"), s.fps,
                                     s.exposureStep, CProcessImage::ExposureValue(s.exposureStep),
                                     static_cast<int>(s.spots.size()),
                                     s.ready ? wxString() : TR("   (tuning the camera)")));
  // A line per change of the spots, for whoever follows the output.
  if (s.spots.size() != m_nShownSpots) {
    m_nShownSpots = s.spots.size();
    std::string text;
    for (const CCameraFeed::Spot& spot : s.spots)
      text += " (" + std::to_string((spot.xMin + spot.xMax) / 2) + "," + std::to_string((spot.yMin + spot.yMax) / 2) + ")";
    zlog::Out("camera-view: spots%s\n", text.c_str());
  }
  if (s.ready && !m_bSaidReady) {
    m_bSaidReady = true;
    zlog::Out("camera-view: ready\n");
  }
}
