/*
 * Lists the monitors and reports changes to them through GDK 3 functions looked up by name in the
 * running process, so nothing here links against GDK. TheGdk does the lookup once, and its users
 * check ok first: if a function is missing, listing returns false and watching returns 0.
 * WatchToolkit returns the address of a heap object as its handle. The three signal connections
 * point at that object until UnwatchToolkit cuts them and frees it.
 */
#include "ToolkitMonitors.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace monitors {
namespace {

// The few GDK 3 and GObject calls used, by their C signatures (GdkRectangle is four ints).
struct GdkRect {
  int x, y, width, height;
};
struct Gdk {
  void* (*displayGetDefault)();
  void* (*screenGetDefault)();
  int (*displayGetNMonitors)(void*);
  void* (*displayGetMonitor)(void*, int);
  void (*monitorGetGeometry)(void*, GdkRect*);
  const char* (*monitorGetModel)(void*);
  int (*monitorIsPrimary)(void*);
  unsigned long (*signalConnectData)(void*, const char*, void (*)(), void*, void*, int);
  void (*signalHandlerDisconnect)(void*, unsigned long);
  bool ok = false;
};

template <typename F>
bool Find(F& f, const char* name) {
  // RTLD_DEFAULT searches only what the process has already loaded; it loads no library itself.
  f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  return f != nullptr;
}

const Gdk& TheGdk() {
  static Gdk gdk;
  static std::once_flag once;
  // A failed lookup is kept as well, so the first call must come after GDK is loaded.
  std::call_once(once, [] {
    gdk.ok = Find(gdk.displayGetDefault, "gdk_display_get_default") &&
             Find(gdk.screenGetDefault, "gdk_screen_get_default") &&
             Find(gdk.displayGetNMonitors, "gdk_display_get_n_monitors") &&
             Find(gdk.displayGetMonitor, "gdk_display_get_monitor") &&
             Find(gdk.monitorGetGeometry, "gdk_monitor_get_geometry") &&
             Find(gdk.monitorGetModel, "gdk_monitor_get_model") &&
             Find(gdk.monitorIsPrimary, "gdk_monitor_is_primary") &&
             Find(gdk.signalConnectData, "g_signal_connect_data") &&
             Find(gdk.signalHandlerDisconnect, "g_signal_handler_disconnect");
  });
  return gdk;
}

// A handler id is valid only for the object it was connected on, so both objects are kept for
// disconnecting.
struct Watch {
  void (*changed)(void*);
  void* data;
  void* display;
  void* screen;
  unsigned long ids[3];
};

// monitor-added / monitor-removed (display, monitor, data); monitors-changed (screen, data).
void OnMonitor(void*, void*, void* watch) {
  Watch* w = static_cast<Watch*>(watch);
  w->changed(w->data);
}
void OnMonitorsChanged(void*, void* watch) {
  Watch* w = static_cast<Watch*>(watch);
  w->changed(w->data);
}

}  // namespace

bool ToolkitListInUse() {
  const char* wayland = getenv("WAYLAND_DISPLAY");
  const char* session = getenv("XDG_SESSION_TYPE");
  const char* display = getenv("DISPLAY");
  // One sign of Wayland is enough, even when DISPLAY is set too. Without DISPLAY there is no
  // default X screen to ask, so the toolkit is used then as well.
  return (wayland && *wayland) || (session && strcmp(session, "wayland") == 0) || !display || !*display;
}

bool ListToolkit(std::vector<Monitor>& out, Rect& whole) {
  out.clear();
  const Gdk& gdk = TheGdk();
  if (!gdk.ok) return false;
  void* display = gdk.displayGetDefault();
  if (!display) return false;
  const int count = gdk.displayGetNMonitors(display);
  std::map<std::string, int> seen;
  int left = 0, top = 0, right = 0, bottom = 0;
  for (int i = 0; i < count; ++i) {
    void* monitor = gdk.displayGetMonitor(display, i);
    if (!monitor) continue;
    GdkRect g{};
    gdk.monitorGetGeometry(monitor, &g);
    Monitor m;
    const char* model = gdk.monitorGetModel(monitor);
    m.name = model && *model ? model : "monitor";
    // Names must differ, as a saved choice is found by name: two monitors of model "X" become "X"
    // and "X #2", in the order GDK lists them.
    if (++seen[m.name] > 1) m.name += " #" + std::to_string(seen[m.name]);
    m.rect = {g.x, g.y, g.width, g.height};
    // The automatic flag stays false, so choosers treat each of these as a real monitor.
    m.primary = gdk.monitorIsPrimary(monitor) != 0;
    if (out.empty()) {
      // The first monitor starts the bounding box; starting from 0,0 would stretch it. Monitors at
      // x 1920 (1920 wide) and 3840 (1280 wide) give left 1920, right 5120 and width 3200.
      left = g.x, top = g.y, right = g.x + g.width, bottom = g.y + g.height;
    } else {
      left = std::min(left, g.x), top = std::min(top, g.y);
      right = std::max(right, g.x + g.width), bottom = std::max(bottom, g.y + g.height);
    }
    out.push_back(m);
  }
  whole = {left, top, right - left, bottom - top};
  return !out.empty();
}

unsigned long WatchToolkit(void (*changed)(void* data), void* data) {
  const Gdk& gdk = TheGdk();
  if (!gdk.ok) return 0;
  void* display = gdk.displayGetDefault();
  void* screen = gdk.screenGetDefault();
  if (!display || !screen) return 0;
  Watch* w = new Watch{changed, data, display, screen, {0, 0, 0}};
  // The cast only fits the connect call's generic type. GObject passes the signal's own arguments
  // and then the data, so each handler's parameters must match its signal.
  auto monitorCb = reinterpret_cast<void (*)()>(&OnMonitor);
  auto screenCb = reinterpret_cast<void (*)()>(&OnMonitorsChanged);
  w->ids[0] = gdk.signalConnectData(display, "monitor-added", monitorCb, w, nullptr, 0);
  w->ids[1] = gdk.signalConnectData(display, "monitor-removed", monitorCb, w, nullptr, 0);
  w->ids[2] = gdk.signalConnectData(screen, "monitors-changed", screenCb, w, nullptr, 0);
  return reinterpret_cast<unsigned long>(w);
}

void UnwatchToolkit(unsigned long handle) {
  Watch* w = reinterpret_cast<Watch*>(handle);
  // Handle 0, which a failed WatchToolkit returns, is accepted and does nothing.
  if (!w) return;
  const Gdk& gdk = TheGdk();
  // All three are disconnected before the delete, because the handlers read the object.
  gdk.signalHandlerDisconnect(w->display, w->ids[0]);
  gdk.signalHandlerDisconnect(w->display, w->ids[1]);
  gdk.signalHandlerDisconnect(w->screen, w->ids[2]);
  delete w;
}

}  // namespace monitors
