// xi2-observer: prints the pointer events the X server processes, for end-to-end tests and
// latency measurements.
//
// Usage: xi2-observer            (display from DISPLAY; runs until killed or the server ends)
//
// It selects XI_RawMotion, XI_RawButtonPress and XI_RawButtonRelease on the root window for all
// master devices (XInput 2.2), syncs with the server and only then prints READY, so an injector
// that waits for READY loses no event. Output on standard output, one line per event, flushed
// at once:
//
//   READY
//   motion X Y T      X Y: root position of the pointer (XQueryPointer, asked when the event
//                     arrives, so a burst of motions may show a later position)
//   press B T         B: button number (1 left, 2 middle, 3 right, 4/5 wheel)
//   release B T
//
// Only device events show up: XTest and real devices do, a warp (XWarpPointer, `xdotool
// mousemove`) moves the pointer without any raw event.
//
// T is the server time of the event in milliseconds (unsigned, wraps at 2^32); on Xvfb it equals
// CLOCK_MONOTONIC in milliseconds. Errors go to standard error; exit status 1 when the display
// cannot be opened or lacks XInput 2.2, 0 when the connection to the server ends.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

int OnIoError(Display*) {
  fflush(stdout);
  _exit(0);
  return 0;
}

bool SelectRawEvents(Display* display, int& opcode) {
  int event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
    fprintf(stderr, "xi2-observer: no XInputExtension\n");
    return false;
  }
  int major = 2, minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
    fprintf(stderr, "xi2-observer: XInput 2.2 not available\n");
    return false;
  }
  unsigned char mask[XIMaskLen(XI_LASTEVENT)];
  memset(mask, 0, sizeof mask);
  XISetMask(mask, XI_RawMotion);
  XISetMask(mask, XI_RawButtonPress);
  XISetMask(mask, XI_RawButtonRelease);
  XIEventMask em;
  em.deviceid = XIAllMasterDevices;
  em.mask_len = sizeof mask;
  em.mask = mask;
  XISelectEvents(display, DefaultRootWindow(display), &em, 1);
  XSync(display, False);
  return true;
}

void PrintEvent(Display* display, const XIRawEvent* ev) {
  unsigned long t = static_cast<unsigned long>(ev->time);
  if (ev->evtype == XI_RawMotion) {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &buttons);
    printf("motion %d %d %lu\n", rx, ry, t);
  } else if (ev->evtype == XI_RawButtonPress) {
    printf("press %d %lu\n", ev->detail, t);
  } else if (ev->evtype == XI_RawButtonRelease) {
    printf("release %d %lu\n", ev->detail, t);
  }
  fflush(stdout);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "xi2-observer: cannot open the display\n");
    return 1;
  }
  XSetIOErrorHandler(OnIoError);
  int opcode = 0;
  if (!SelectRawEvents(display, opcode)) {
    XCloseDisplay(display);
    return 1;
  }
  printf("READY\n");
  fflush(stdout);
  // Ends by a signal (default action) or when the server goes away (OnIoError).
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != opcode) continue;
    if (!XGetEventData(display, cookie)) continue;
    PrintEvent(display, static_cast<const XIRawEvent*>(cookie->data));
    XFreeEventData(display, cookie);
  }
}
