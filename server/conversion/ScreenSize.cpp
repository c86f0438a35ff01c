/*
 * Answers size queries through an atomically swappable function pointer, falling back to a
 * short-lived X connection.
 */
#include "ScreenSize.h"

#include <X11/Xlib.h>

#include <atomic>

namespace {
std::atomic<ScreenSizeSource> g_Source{nullptr};
}

namespace screen {

void SetSizeSource(ScreenSizeSource source) { g_Source.store(source); }

ScreenSize QuerySize() {
  // Loaded once, so the null test and the call use the same pointer even if another thread swaps
  // it.
  ScreenSizeSource source = g_Source.load();
  return source ? source() : XServerSize();
}

ScreenSize XServerSize() {
  ScreenSize size;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return size;
  int screen = DefaultScreen(display);
  size.width = DisplayWidth(display, screen);
  size.height = DisplayHeight(display, screen);
  XCloseDisplay(display);
  return size;
}

}  // namespace screen
