// The monitors as the toolkit (GDK) lists them: on Wayland, where there is no RandR, the only
// list there is; the same list whatever backend GDK runs on. GDK is reached inside the process
// (every GTK program has it loaded), so programs without GTK link this too and get false.
// Main thread only, after the toolkit has opened its display.
#pragma once

#include <vector>

#include "MonitorList.h"

namespace monitors {

// Whether this session's monitors come from the toolkit: on a Wayland session (WAYLAND_DISPLAY
// set, or XDG_SESSION_TYPE=wayland) and wherever DISPLAY is unset; RandR otherwise. The daemon
// and the tools follow the same rule, so a monitor chosen in a tool has the same name there.
bool ToolkitListInUse();

// The monitors and the layout that holds them all. Names are GDK's model names (on X11 the
// RandR output names), made unique with " #2", " #3" ... False without a GDK display.
bool ListToolkit(std::vector<Monitor>& out, Rect& whole);

// Calls changed(data) on the main thread whenever GDK reports a monitor added, removed or changed.
// Returns a handle for UnwatchToolkit, 0 when GDK is not there.
unsigned long WatchToolkit(void (*changed)(void* data), void* data);
void UnwatchToolkit(unsigned long handle);

}  // namespace monitors
