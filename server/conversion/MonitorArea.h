// The part of the X screen the board is mapped onto: one monitor, chosen by name in the
// configuration ("Global"/"Monitor": name, x, y, width, height), or the whole screen.
//
// The choice is followed as monitors come, go and move: the named monitor's current rectangle
// is the area; when it is gone, the whole screen, with one log line. Conversions read the area
// for every point without a lock (Current), so the work thread never waits for the main thread
// that reads the monitor list from the X server.
#pragma once

#include <string>
#include <vector>

#include "MonitorList.h"

namespace monitorarea {

using monitors::Choice;
using monitors::Monitor;
using monitors::Rect;

using monitors::Resolve;
using monitors::Resolved;
using monitors::Source;

// --- the area of this process (board-server) ---

// The saved choice (from the configuration) and the monitors the X server lists now; each call
// resolves the area again. Thread-safe; the first reports a monitor that is gone in the log.
void SetChoice(const Choice& choice);
void SetMonitors(const std::vector<Monitor>& monitors, const Rect& wholeScreen);
// The area now; an empty rectangle before anything was set (the conversion then keeps its own).
Rect Current();
// The whole desktop layout of the last monitor list (what an absolute pointer device spans);
// empty before any list. Without a lock, like Current.
Rect Layout();
// Back to nothing set (tests).
void Reset();

}  // namespace monitorarea
