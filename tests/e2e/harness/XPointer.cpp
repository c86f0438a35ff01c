/*
 * Asks the X server over a short-lived connection; ok stays false when the display cannot be
 * opened.
 */
#include "XPointer.h"

#include <X11/Xlib.h>

PointerState QueryPointer(const std::string& display) {
  PointerState s;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return s;
  Window root, child;
  int wx, wy;
  s.ok = XQueryPointer(d, DefaultRootWindow(d), &root, &child, &s.x, &s.y, &wx, &wy, &s.mask);
  XCloseDisplay(d);
  return s;
}
