/*
 * Keeps the board's monitor area in step with the X server through a connection of its own. Start
 * selects the RandR events, lists once and then hooks the connection into the main loop. From
 * there TakeEvents lists again after a RandR event, and the timer's Recheck does so when the
 * layout numbers differ. Both end in Relist, which renews the stored layout and passes the
 * monitors on.
 */
#include "MonitorWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include "Log.h"
#include "MonitorList.h"

class CMonitorWatch::CInput : public wxEventLoopSourceHandler {
 public:
  explicit CInput(CMonitorWatch* watch) : m_pWatch(watch) {}
  void OnReadWaiting() override { m_pWatch->TakeEvents(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override { m_pWatch->TakeEvents(); }

 private:
  CMonitorWatch* m_pWatch;
};

CMonitorWatch::CMonitorWatch() { m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Recheck(); }); }

CMonitorWatch::~CMonitorWatch() { Stop(); }

bool CMonitorWatch::Start() {
  Stop();
  m_pDisplay = XOpenDisplay(nullptr);
  if (!m_pDisplay) {
    zlog::Message("monitors: no X display; the board is mapped onto the whole screen");
    return false;
  }
  int errorBase = 0, major = 0, minor = 0;
  // Versions are compared as numbers: 1.4 is refused, 1.5 and 2.0 pass.
  if (!XRRQueryExtension(m_pDisplay, &m_EventBase, &errorBase) ||
      !XRRQueryVersion(m_pDisplay, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
    zlog::Message("monitors: the X server has no RandR 1.5; the board is mapped onto the whole screen");
    XCloseDisplay(m_pDisplay);
    m_pDisplay = nullptr;
    return false;
  }
  XRRSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay),
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  // Listing follows the event selection, so a change in between arrives as an event instead of
  // being missed.
  Relist();
  // Events already read into Xlib's queue would not make the descriptor readable again.
  TakeEvents();
  m_pInput = std::make_unique<CInput>(this);
  m_pSource = wxEventLoopBase::AddSourceForFD(ConnectionNumber(m_pDisplay), m_pInput.get(),
                                              wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
  m_Timer.Start(kListEveryMs);
  return true;
}

void CMonitorWatch::Stop() {
  m_Timer.Stop();
  // The source goes before the handler it calls and before the connection whose descriptor it
  // watches. With nothing open every step does nothing, so Start and the destructor may call this
  // at any time.
  delete m_pSource;
  m_pSource = nullptr;
  m_pInput.reset();
  if (m_pDisplay) XCloseDisplay(m_pDisplay);
  m_pDisplay = nullptr;
}

// Six numbers per monitor: a primary one of 1920x1080 at the origin gives its name atom, 1, 0, 0,
// 1920, 1080. No answer gives an empty vector. Callers check the display first.
std::vector<long> CMonitorWatch::Layout() {
  std::vector<long> layout;
  int count = 0;
  XRRMonitorInfo* info = XRRGetMonitors(m_pDisplay, DefaultRootWindow(m_pDisplay), True, &count);
  for (int i = 0; info && i < count; ++i) {
    const XRRMonitorInfo& m = info[i];
    layout.insert(layout.end(), {static_cast<long>(m.name), m.primary, m.x, m.y, m.width, m.height});
  }
  if (info) XRRFreeMonitors(info);
  return layout;
}

void CMonitorWatch::Recheck() {
  if (!m_pDisplay) return;
  std::vector<long> layout = Layout();
  if (layout != m_Layout) Relist();
}

void CMonitorWatch::Relist() {
  if (!m_pDisplay) return;
  // Read before the list: if the monitors change between the two requests, this is the older state
  // and the next Recheck sees a difference.
  m_Layout = Layout();
  std::vector<monitors::Monitor> list;
  monitors::Rect whole;
  if (monitors::List(m_pDisplay, list, whole)) monitorarea::SetMonitors(list, whole);
}

void CMonitorWatch::TakeEvents() {
  if (!m_pDisplay) return;
  bool changed = false;
  // XPending reads what the socket holds; a lost server ends the process (the display's I/O
  // error handler), as for every other connection of the daemon.
  while (XPending(m_pDisplay) > 0) {
    XEvent event;
    XNextEvent(m_pDisplay, &event);
    // Brings the screen size that Xlib caches for this display up to date.
    XRRUpdateConfiguration(&event);
    // RandR numbers its events from the base: with a base of 89, a screen change is 89 and
    // RRNotify, which carries CRTC and output changes, is 90.
    if (event.type >= m_EventBase && event.type <= m_EventBase + RRNotify) changed = true;
  }
  // A burst of events costs one listing, after the queue is empty.
  if (changed) Relist();
}
