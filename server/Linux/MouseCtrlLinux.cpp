/*
 * Turns the board's pointer actions into XTest requests on a connection that can be closed and
 * opened again. Presses and releases go through Button, motion through MoveTo, and both hold the
 * same mutex as opening and closing, so the connection cannot vanish between a request and its
 * flush.
 */
#include "MouseCtrlLinux.h"

#include "Log.h"
#include "XTestDisplay.h"

namespace {
// X numbers the buttons 1 left, 2 middle, 3 right.
const unsigned kLeftButton = 1;
const unsigned kRightButton = 3;
}  // namespace

CMouseCtrlLinux::CMouseCtrlLinux(const std::string& styleName)
    : CMouseCtrlLinux(styleName, [] { return CXTestDisplay::Open(); }) {}

CMouseCtrlLinux::CMouseCtrlLinux(const std::string& styleName, SeamOpener opener)
    : CMouseCtrlBase(styleName), m_Opener(std::move(opener)) {
  // The result is not needed here: without a display the injecting methods return early, and
  // OpenDisplay can be called again because the opener is kept.
  OpenDisplay();
}

CMouseCtrlLinux::~CMouseCtrlLinux() { CloseDisplay(); }

bool CMouseCtrlLinux::OpenDisplay() {
  std::lock_guard<std::mutex> lock(m_DisplayMutex);
  if (m_pDisplay) return false;
  if (m_Opener) m_pDisplay = m_Opener();
  if (!m_pDisplay) {
    zlog::Out(".....Tavix Server must be run under in X Window!\n");
    return false;
  }
  return true;
}

bool CMouseCtrlLinux::CloseDisplay() {
  zlog::Out("In CloseDisplay()\n");
  std::lock_guard<std::mutex> lock(m_DisplayMutex);
  if (!m_pDisplay) return false;
  m_pDisplay.reset();
  zlog::Out("[Server]........display closed!\n");
  return true;
}

bool CMouseCtrlLinux::HasDisplay() const {
  std::lock_guard<std::mutex> lock(m_DisplayMutex);
  return m_pDisplay != nullptr;
}

void CMouseCtrlLinux::Button(unsigned button, bool press) {
  std::lock_guard<std::mutex> lock(m_DisplayMutex);
  if (!m_pDisplay) return;
  m_pDisplay->FakeButton(button, press);
  // Xlib buffers requests; without the flush a click could wait until later traffic.
  m_pDisplay->Flush();
}

void CMouseCtrlLinux::LeftDown() { Button(kLeftButton, true); }
void CMouseCtrlLinux::LeftUp() { Button(kLeftButton, false); }
void CMouseCtrlLinux::RightDown() { Button(kRightButton, true); }
void CMouseCtrlLinux::RightUp() { Button(kRightButton, false); }

void CMouseCtrlLinux::MoveTo(int x, int y) {
  std::lock_guard<std::mutex> lock(m_DisplayMutex);
  if (!m_pDisplay) return;
  m_pDisplay->FakeMotion(x, y);
  m_pDisplay->Flush();
}
