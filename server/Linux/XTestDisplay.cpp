/*
 * Wraps one X connection that is known to have XTEST, since Open returns an object only after
 * checking. Fake events are queued by Xlib, and Flush sends them.
 */
#include "XTestDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "Log.h"

#include <unistd.h>

namespace {

// Xlib may pass control here from any call that uses a broken connection.
int OnDisplayLost(Display* display) {
  zlog::Error("lost the connection to the X display %s, exiting",
              display ? DisplayString(display) : "");
  _exit(1);  // other threads may still use the display: no destructors, no atexit handlers
}

}  // namespace

void CXTestDisplay::ExitWhenDisplayLost() { XSetIOErrorHandler(OnDisplayLost); }

std::unique_ptr<IXTestSeam> CXTestDisplay::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    // Logged before closing, as the display string belongs to the connection.
    zlog::Error("the X server %s has no XTEST extension: no pointer events", DisplayString(display));
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<IXTestSeam>(new CXTestDisplay(display));
}

CXTestDisplay::~CXTestDisplay() { XCloseDisplay(m_pDisplay); }

void CXTestDisplay::FakeMotion(int x, int y) {
  // CurrentTime is 0 and stands in the delay argument, so the event is not held back.
  XTestFakeMotionEvent(m_pDisplay, DefaultScreen(m_pDisplay), x, y, CurrentTime);
}

void CXTestDisplay::FakeButton(unsigned button, bool press) {
  XTestFakeButtonEvent(m_pDisplay, button, press ? True : False, CurrentTime);
}

void CXTestDisplay::Flush() { XFlush(m_pDisplay); }
