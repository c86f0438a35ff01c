#include "MonitorWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "Log.h"
#include "MonitorList.h"

namespace {
constexpr int kPollMs = 500;
// Every this many polls the list is read even without a notification.
constexpr int kListEvery = 4;
}  // namespace

CMonitorWatch::~CMonitorWatch() { Stop(); }

bool CMonitorWatch::Start() {
  Stop();
  m_pDisplay = XOpenDisplay(nullptr);
  if (!m_pDisplay) {
    zlog::Message("monitors: no X display; the board is mapped onto the whole screen");
    return false;
  }
  int errorBase = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(m_pDisplay, &m_EventBase, &errorBase) ||
      !XRRQueryVersion(m_pDisplay, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
    zlog::Message("monitors: the X server has no RandR 1.5; the board is mapped onto the whole screen");
    XCloseDisplay(m_pDisplay);
    m_pDisplay = nullptr;
    return false;
  }
  XRRSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay),
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  Relist();
  m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
  m_Timer.Start(kPollMs);
  return true;
}

void CMonitorWatch::Stop() {
  m_Timer.Stop();
  if (m_pDisplay) XCloseDisplay(m_pDisplay);
  m_pDisplay = nullptr;
}

void CMonitorWatch::Relist() {
  std::vector<monitors::Monitor> list;
  monitors::Rect whole;
  if (monitors::List(m_pDisplay, list, whole)) monitorarea::SetMonitors(list, whole);
}

void CMonitorWatch::Poll() {
  if (!m_pDisplay) return;
  bool changed = ++m_Ticks % kListEvery == 0;
  while (XPending(m_pDisplay) > 0) {
    XEvent event;
    XNextEvent(m_pDisplay, &event);
    XRRUpdateConfiguration(&event);
    if (event.type >= m_EventBase && event.type <= m_EventBase + RRNotify) changed = true;
  }
  if (changed) Relist();
}
