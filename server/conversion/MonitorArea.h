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

namespace monitorarea {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

struct Monitor {
  std::string name;
  Rect rect;
  bool primary = false;
  // RandR's own whole-screen monitor of an output left to the whole screen: never a choice
  // when real monitors exist.
  bool automatic = false;
};

// The saved choice; an empty name means the whole screen.
struct Choice {
  std::string name;
  Rect rect;  // where the monitor was when it was chosen
};

enum class Source { WholeScreen, Named, Gone };

struct Resolved {
  Rect rect;
  Source source = Source::WholeScreen;
};

// The area for a choice among the monitors now present.
Resolved Resolve(const Choice& choice, const std::vector<Monitor>& monitors, const Rect& wholeScreen);

// The monitor a chooser offers first: the saved one if present, else the primary, else the first
// real one; never RandR's automatic monitor while real ones exist. -1 for an empty list.
int DefaultIndex(const std::vector<Monitor>& monitors, const std::string& savedName);

// --- the area of this process (board-server) ---

// The saved choice (from the configuration) and the monitors the X server lists now; each call
// resolves the area again. Thread-safe; the first reports a monitor that is gone in the log.
void SetChoice(const Choice& choice);
void SetMonitors(const std::vector<Monitor>& monitors, const Rect& wholeScreen);
// The area now; an empty rectangle before anything was set (the conversion then keeps its own).
Rect Current();
// Back to nothing set (tests).
void Reset();

}  // namespace monitorarea
