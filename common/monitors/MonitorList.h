// The monitors of the X screen (RandR 1.5) and the saved choice of the one the board is on
// ("Global"/"Monitor": name, x, y, width, height; no name: the whole screen). Shared by
// board-server, which maps the board onto that monitor, and orient-tool, which asks for it.
#pragma once

#include <string>
#include <vector>

class CConfigXML;
typedef struct _XDisplay Display;

namespace monitors {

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

// The area of a choice among the monitors now present: the named monitor where it is now, else
// (no name, or the monitor is gone) the whole screen.
Resolved Resolve(const Choice& choice, const std::vector<Monitor>& list, const Rect& wholeScreen);

// The monitor a chooser offers first: the saved one if present, else the primary, else the first
// real one; never RandR's automatic monitor while real ones exist. -1 for an empty list.
int DefaultIndex(const std::vector<Monitor>& list, const std::string& savedName);
// The monitors worth offering: the real ones, or the automatic one when it is all there is.
std::vector<Monitor> Offered(const std::vector<Monitor>& list);

// The monitors of a display and the size of its screen. False when the display cannot be asked.
bool List(Display* display, std::vector<Monitor>& out, Rect& whole);
// The same on a connection of its own to the default display; on a Wayland session the
// toolkit's list instead (ToolkitMonitors.h).
bool ListDefault(std::vector<Monitor>& out, Rect& whole);

// The choice in an open configuration; Write adds the key element when it is missing.
Choice ReadChoice(const CConfigXML& config);
bool WriteChoice(CConfigXML& config, const Choice& choice);

}  // namespace monitors
