// camera-view's window: the camera's live picture at twice its size, the spots the image
// processing finds (red frames), the scan window of the calibration (green), frame rate and
// exposure. Escape or closing the window gives the camera back to board-server.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "CameraFeed.h"

class wxStaticText;

class CameraPicture : public wxPanel {
 public:
  static constexpr int kZoom = 2;
  static const wxColour kSpot, kWindow;

  explicit CameraPicture(wxWindow* parent);
  void Show(const CCameraFeed::Snapshot& snapshot);
  bool AcceptsFocus() const override { return false; }

 private:
  void OnPaint(wxPaintEvent& event);
  CCameraFeed::Snapshot m_Snapshot;
};

class CameraViewWin : public wxFrame {
 public:
  // feed null: nothing to show; `reason` says why.
  CameraViewWin(CCameraFeed* feed, const wxString& reason);

 private:
  void OnTick(wxTimerEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);

  CCameraFeed* m_pFeed;
  CameraPicture* m_pPicture = nullptr;
  wxStaticText* m_pInfo = nullptr;
  wxTimer m_Tick;
  size_t m_nShownSpots = 0;
  bool m_bSaidReady = false;
};
