/*
 * Presents the board as a uinput pointer whose axes are the desktop's pixels. Build makes the
 * device step by step through the seam, and Step keeps the name and error of the step that failed.
 * MoveTo first lets FollowLayout replace the device if the desktop has changed, then sends the
 * point relative to the layout's origin. Button tracks what is held, which puts such a replacement
 * off. The private methods take no lock except Button; their callers hold the mutex.
 */
#include "MouseCtrlUinput.h"

#include <linux/input-event-codes.h>
#include <linux/input.h>
#include <linux/uinput.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Log.h"

namespace {

// What the device offers: an absolute pointer of the kind virtual-machine tablets expose, which
// libinput handles as a pointer (no BTN_TOUCH, no pen tools).
const unsigned kButtons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};

int Clamp(int v, int low, int high) { return std::max(low, std::min(v, high)); }

}  // namespace

std::string CMouseCtrlUinput::DeviceName(const std::string& boardName, uint16_t vendor, uint16_t product) {
  char ids[16];
  snprintf(ids, sizeof ids, "%04x:%04x", vendor, product);
  // The kernel keeps at most UINPUT_MAX_NAME_SIZE - 1 bytes of the name.
  std::string name = (boardName.empty() ? std::string("Board pointer") : boardName) + " (" + ids + ")";
  // The ids stand at the end and would be cut off first, so an overlong name is replaced as a
  // whole: ids 0x12ab and 0x0034 give "Board pointer (12ab:0034)".
  if (name.size() >= UINPUT_MAX_NAME_SIZE) name = "Board pointer (" + std::string(ids) + ")";
  return name;
}

CMouseCtrlUinput::CMouseCtrlUinput(const std::string& styleName, const UinputIdentity& identity,
                                   ExtentSource extent, SeamFactory makeSeam)
    : CMouseCtrlBase(styleName),
      m_Identity(identity),
      m_ExtentSource(std::move(extent)),
      m_MakeSeam(std::move(makeSeam)) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bReady = Build();
}

CMouseCtrlUinput::~CMouseCtrlUinput() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_pSeam.reset();
  if (m_bReady) zlog::Message("uinput: removed the board's pointer device");
}

// Takes 0 as success and anything else as a negative errno. Build returns at the first failure, so
// the recorded step is the one that stopped it.
bool CMouseCtrlUinput::Step(const char* what, int result) {
  if (result == 0) return true;
  m_nError = result;
  m_FailedStep = what;
  return false;
}

bool CMouseCtrlUinput::Build() {
  m_pSeam.reset();  // the old device goes first: never two for one board
  m_nError = 0;
  m_FailedStep.clear();
  m_Extent = m_ExtentSource ? m_ExtentSource() : monitors::Rect();
  // Without a size the axes would have a maximum of -1, so no device is attempted.
  if (m_Extent.Empty()) return Step("layout", -EINVAL);
  m_pSeam = m_MakeSeam ? m_MakeSeam() : nullptr;
  if (!m_pSeam) return Step("open", -ENODEV);
  if (!Step("open", m_pSeam->Open())) return false;
  m_pSeam->SetName(m_Identity.name);
  m_pSeam->SetIds(BUS_USB, m_Identity.vendor, m_Identity.product);
  // Over the desktop's pixels: libinput maps minimum..maximum onto the whole layout, so a
  // value is a pixel exactly.
  const UinputRange xRange{0, m_Extent.width - 1};
  const UinputRange yRange{0, m_Extent.height - 1};
  if (!Step("enable ABS_X", m_pSeam->EnableCode(EV_ABS, ABS_X, &xRange)) ||
      !Step("enable ABS_Y", m_pSeam->EnableCode(EV_ABS, ABS_Y, &yRange)))
    return false;
  for (unsigned code : kButtons)
    if (!Step("enable a button", m_pSeam->EnableCode(EV_KEY, code, nullptr))) return false;
  // Axes and buttons have to be enabled before this, since the kernel fixes them when the device
  // is created.
  if (!Step("create", m_pSeam->Create())) return false;
  zlog::Message("uinput: created \"%s\" %s, axes 0..%d x 0..%d", m_Identity.name.c_str(),
                m_pSeam->DevNode().c_str(), m_Extent.width - 1, m_Extent.height - 1);
  return true;
}

void CMouseCtrlUinput::FollowLayout() {
  // Replacing the device during a drag would separate the release from its press, so the old axes
  // stay until all buttons are up.
  if (m_nHeld || !m_ExtentSource) return;
  const monitors::Rect now = m_ExtentSource();
  // An empty answer keeps the present device.
  if (now.Empty() || now == m_Extent) return;
  zlog::Message("uinput: the desktop is now %dx%d at %d,%d: making the pointer device again", now.width,
                now.height, now.x, now.y);
  // Build stores the new extent even if a later step fails, so the same layout is not tried again
  // at every motion.
  m_bReady = Build();
  if (!m_bReady)
    zlog::Error("uinput: cannot make the pointer device again (%s: %s); the board moves no pointer",
                m_FailedStep.c_str(), strerror(-m_nError));
}

bool CMouseCtrlUinput::IsReady() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bReady;
}

std::string CMouseCtrlUinput::DevNode() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bReady ? m_pSeam->DevNode() : "";
}

void CMouseCtrlUinput::Frame(unsigned type, unsigned code, int value) {
  const int result = m_pSeam->Write(type, code, value);
  // Only the first failure is logged; the flag also survives a new device.
  if (result != 0 && !m_bWriteFailed) {
    m_bWriteFailed = true;
    zlog::Error("uinput: writing an event failed (%s); the pointer may not follow the board",
                strerror(-result));
  }
}

void CMouseCtrlUinput::Button(unsigned code, bool press) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_bReady) return;
  // BTN_LEFT equals BTN_MOUSE and gives bit 0, BTN_RIGHT bit 1. With both held the mask is 3, and
  // releasing the left one leaves 2.
  const unsigned bit = 1u << (code - BTN_MOUSE);
  m_nHeld = press ? (m_nHeld | bit) : (m_nHeld & ~bit);
  Frame(EV_KEY, code, press ? 1 : 0);
  Frame(EV_SYN, SYN_REPORT, 0);
}

void CMouseCtrlUinput::LeftDown() { Button(BTN_LEFT, true); }
void CMouseCtrlUinput::LeftUp() { Button(BTN_LEFT, false); }
void CMouseCtrlUinput::RightDown() { Button(BTN_RIGHT, true); }
void CMouseCtrlUinput::RightUp() { Button(BTN_RIGHT, false); }

void CMouseCtrlUinput::MoveTo(int x, int y) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Comes before the ready check, so a device that could not be made gets another chance when the
  // layout changes.
  FollowLayout();
  if (!m_bReady) return;
  // Points beyond the layout (extrapolated calibration) stop at its edge, as the X pointer does.
  Frame(EV_ABS, ABS_X, Clamp(x - m_Extent.x, 0, m_Extent.width - 1));
  // With a layout 1080 high starting at y = -200, a point at y = 100 becomes 300, and one at y =
  // 1000 becomes 1200 and stops at 1079.
  Frame(EV_ABS, ABS_Y, Clamp(y - m_Extent.y, 0, m_Extent.height - 1));
  // One report closes both axes, so readers see a single move to the point rather than one along x
  // and then one along y.
  Frame(EV_SYN, SYN_REPORT, 0);
}
