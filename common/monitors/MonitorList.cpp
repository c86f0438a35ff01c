/*
 * Finds the screen area that belongs to a saved monitor choice, and keeps that choice in the
 * configuration. The list comes from RandR or from the toolkit, and both sources fill the same
 * list and whole-screen rectangle. Resolve matches a choice against that list by name alone; the
 * saved position and size play no part in it. DefaultIndex and Offered serve a chooser and hide
 * automatic monitors while real ones exist.
 */
#include "MonitorList.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <tinyxml2.h>

#include "ConfigXML.h"
#include "ToolkitMonitors.h"

namespace monitors {

Resolved Resolve(const Choice& choice, const std::vector<Monitor>& list, const Rect& wholeScreen) {
  Resolved r;
  r.rect = wholeScreen;
  if (choice.name.empty()) return r;
  for (const Monitor& m : list) {
    // A monitor listed with no area counts as gone, so the result falls back to the whole screen.
    if (m.name == choice.name && !m.rect.Empty()) {
      r.rect = m.rect;
      r.source = Source::Named;
      return r;
    }
  }
  r.source = Source::Gone;
  return r;
}

// Three passes, from the strongest claim to the weakest. With an automatic monitor, A and a
// primary B, the saved name "A" gives 1 and an unknown name gives 2. The index is into the list as
// passed, not into the shorter one Offered may return.
int DefaultIndex(const std::vector<Monitor>& list, const std::string& savedName) {
  bool anyReal = false;
  for (const Monitor& m : list) anyReal = anyReal || !m.automatic;
  auto offered = [&](const Monitor& m) { return !anyReal || !m.automatic; };
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!savedName.empty() && list[i].name == savedName && offered(list[i])) return static_cast<int>(i);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].primary && offered(list[i])) return static_cast<int>(i);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (offered(list[i])) return static_cast<int>(i);
  return -1;
}

std::vector<Monitor> Offered(const std::vector<Monitor>& list) {
  std::vector<Monitor> real;
  for (const Monitor& m : list)
    if (!m.automatic) real.push_back(m);
  return real.empty() ? list : real;
}

bool List(Display* display, std::vector<Monitor>& out, Rect& whole) {
  out.clear();
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(display, root, &attrs)) return false;
  whole = {0, 0, attrs.width, attrs.height};
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5. Older servers still succeed, with an empty list and the whole
  // screen set.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major < 1 || (major == 1 && minor < 5))
    return true;  // no monitors to tell apart: the whole screen
  int count = 0;
  // True asks for active monitors only. The array is released by XRRFreeMonitors, each name by
  // XFree.
  XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
  if (!info) return true;
  for (int i = 0; i < count; ++i) {
    Monitor m;
    char* name = XGetAtomName(display, info[i].name);
    if (name) {
      m.name = name;
      XFree(name);
    }
    m.rect = {info[i].x, info[i].y, info[i].width, info[i].height};
    m.primary = info[i].primary;
    m.automatic = info[i].automatic;
    out.push_back(m);
  }
  XRRFreeMonitors(info);
  return true;
}

bool ListDefault(std::vector<Monitor>& out, Rect& whole) {
  if (ToolkitListInUse()) return ListToolkit(out, whole);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const bool ok = List(display, out, whole);
  XCloseDisplay(display);
  return ok;
}

Choice ReadChoice(const CConfigXML& config) {
  Choice c;
  config.GetString("Global", "Monitor", "name", c.name);
  // A missing value reads as 0.
  config.GetInt("Global", "Monitor", "x", c.rect.x, 0);
  config.GetInt("Global", "Monitor", "y", c.rect.y, 0);
  config.GetInt("Global", "Monitor", "width", c.rect.width, 0);
  config.GetInt("Global", "Monitor", "height", c.rect.height, 0);
  return c;
}

bool WriteChoice(CConfigXML& config, const Choice& choice) {
  if (!config.FindKey("Global", "Monitor")) {
    // Files from before this choice have no such element: add it to the section.
    tinyxml2::XMLElement* global = config.FindKey("Global", "port");
    // The section is reached through its port element. A file with neither element is left as it
    // is, and the result is false.
    if (!global || !global->Parent() || !global->Parent()->ToElement()) return false;
    tinyxml2::XMLElement* section = global->Parent()->ToElement();
    section->InsertEndChild(section->GetDocument()->NewElement("Monitor"));
  }
  return config.SetString("Global", "Monitor", "name", choice.name.c_str()) &&
         config.SetInt("Global", "Monitor", "x", choice.rect.x) &&
         config.SetInt("Global", "Monitor", "y", choice.rect.y) &&
         config.SetInt("Global", "Monitor", "width", choice.rect.width) &&
         config.SetInt("Global", "Monitor", "height", choice.rect.height);
}

}  // namespace monitors
