// Follows the X server's monitors (RandR 1.5) for the board's area (monitorarea) while a board is
// connected: lists them at Start and again when the X server reports a screen, CRTC or output
// change on the watch's own connection, which the main loop watches without a timer. Monitors
// that clients set or delete (RRSetMonitor, "xrandr --setmonitor") come without any event, so
// the list is also read every kListEveryMs. Runs on the main thread.
#pragma once

#include <wx/timer.h>

#include <memory>
#include <vector>

#include "MonitorArea.h"

typedef struct _XDisplay Display;
class wxEventLoopSource;

class CMonitorWatch {
 public:
  // The slow look for the changes that have no event (measured on Xvfb: none for
  // "xrandr --setmonitor"/"--delmonitor", one for every screen size change). One request each
  // time; the list is read again only when the answer differs.
  static constexpr int kListEveryMs = 10000;

  CMonitorWatch();
  ~CMonitorWatch();
  CMonitorWatch(const CMonitorWatch&) = delete;
  CMonitorWatch& operator=(const CMonitorWatch&) = delete;

  // Opens the display, lists the monitors and starts following them. False without a display
  // or without RandR 1.5 (the board then stays on the whole screen).
  bool Start();
  // Stops following and closes the connection: nothing wakes the main loop for it until Start.
  void Stop();
  bool Following() const { return m_pDisplay != nullptr; }

  // Reads the list and hands it to the board's area.
  void Relist();

 private:
  class CInput;
  // The X connection has input: takes the events, lists again after a RandR one.
  void TakeEvents();
  // The slow look: lists again when the monitors differ from the last listing.
  void Recheck();
  // The monitors as the X server has them now, as plain numbers to compare.
  std::vector<long> Layout();

  Display* m_pDisplay = nullptr;
  int m_EventBase = 0;
  std::vector<long> m_Layout;
  wxTimer m_Timer;
  std::unique_ptr<CInput> m_pInput;
  wxEventLoopSource* m_pSource = nullptr;
};
