/*
 * Records pointer motion and primary-button events from an X display, each stamped with the
 * monotonic time at which it was received. Start selects the events and then hands the connection
 * to a thread running Loop, which alone uses it until the destructor has joined that thread.
 * Callers see only the event list, shared under the mutex. It grows until Clear, so call Clear
 * before a stroke and WaitRelease and Take after it.
 */
#include "PointerTrace.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

bool CPointerTrace::Start(const std::string& display) {
  m_pDisplay = XOpenDisplay(display.c_str());
  if (!m_pDisplay) return false;
  int event, error, major = 2, minor = 2;
  if (!XQueryExtension(m_pDisplay, "XInputExtension", &m_nOpcode, &event, &error) ||
      XIQueryVersion(m_pDisplay, &major, &minor) != Success)
    return false;
  unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {0};
  XISetMask(mask, XI_Motion);
  XISetMask(mask, XI_RawButtonPress);
  XISetMask(mask, XI_RawButtonRelease);
  XIEventMask em{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
  XISelectEvents(m_pDisplay, DefaultRootWindow(m_pDisplay), &em, 1);
  // Waits until the server has processed the selection, so input made after Start returns is
  // reported.
  XSync(m_pDisplay, False);
  m_Thread = std::thread([this] { Loop(); });
  return true;
}

CPointerTrace::~CPointerTrace() {
  m_bStop = true;
  if (m_Thread.joinable()) m_Thread.join();
  if (m_pDisplay) XCloseDisplay(m_pDisplay);
}

void CPointerTrace::Clear() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Events.clear();
}

std::vector<CPointerTrace::Event> CPointerTrace::Take() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Events;
}

// Polls the list every 5 ms. A release left from an earlier stroke also counts, hence Clear first.
bool CPointerTrace::WaitRelease(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      for (const Event& e : m_Events)
        if (e.kind == Event::kRelease) return true;
    }
    usleep(5000);
  }
  return false;
}

void CPointerTrace::Loop() {
  const int fd = ConnectionNumber(m_pDisplay);
  while (!m_bStop) {
    // Xlib may already have read events into its own queue, where poll on the socket would not see
    // them.
    if (!XPending(m_pDisplay)) {
      pollfd p = {fd, POLLIN, 0};
      // The 50 ms limit lets an idle loop notice m_bStop.
      poll(&p, 1, 50);
      if (!XPending(m_pDisplay)) continue;
    }
    XEvent ev;
    XNextEvent(m_pDisplay, &ev);
    XGenericEventCookie* cookie = &ev.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != m_nOpcode) continue;
    if (!XGetEventData(m_pDisplay, cookie)) continue;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const int64_t ns = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (cookie->evtype == XI_Motion) {
      auto* d = static_cast<XIDeviceEvent*>(cookie->data);
      m_X = d->root_x;
      m_Y = d->root_y;
      m_Events.push_back({Event::kMotion, m_X, m_Y, ns});
    } else {
      auto* raw = static_cast<XIRawEvent*>(cookie->data);
      // Raw events carry no root position, so a button event takes that of the last motion.
      if (raw->detail == 1)
        m_Events.push_back({cookie->evtype == XI_RawButtonPress ? Event::kPress : Event::kRelease, m_X, m_Y, ns});
    }
    XFreeEventData(m_pDisplay, cookie);
  }
}
