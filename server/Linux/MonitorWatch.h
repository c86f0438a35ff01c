// Follows the X server's monitors (RandR 1.5) for the board's area (monitorarea): lists them at
// start, again when RandR reports a change, and every few seconds in case a change came without
// a notification. Runs on the main thread from a timer; its own display connection.
#pragma once

#include <wx/timer.h>

#include <vector>

#include "MonitorArea.h"

typedef struct _XDisplay Display;

class CMonitorWatch {
 public:
  CMonitorWatch() = default;
  ~CMonitorWatch();
  CMonitorWatch(const CMonitorWatch&) = delete;
  CMonitorWatch& operator=(const CMonitorWatch&) = delete;

  // Opens the display, lists the monitors and starts following them. False without a display
  // or without RandR 1.5 (the board then stays on the whole screen).
  bool Start();
  void Stop();

  // Reads the list and hands it to the board's area.
  void Relist();

 private:
  void Poll();

  Display* m_pDisplay = nullptr;
  int m_EventBase = 0;
  int m_Ticks = 0;
  wxTimer m_Timer;
};
