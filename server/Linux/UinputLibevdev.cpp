/*
 * Builds a virtual input device in two parts: a libevdev description filled by the setters and
 * EnableCode, and a uinput device that Create makes from it on the descriptor from Open. Write
 * works only after Create.
 */
#include "UinputLibevdev.h"

#include <errno.h>
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include "UinputTwin.h"

namespace {
const char kUinputNode[] = "/dev/uinput";
}

// The description may be null when memory is short: the setters then do nothing, and EnableCode
// and Create return -ENOMEM.
CUinputLibevdev::CUinputLibevdev() : m_pDev(libevdev_new()) {}

CUinputLibevdev::~CUinputLibevdev() {
  // Destroying the uinput device removes it from the desktop at once: no ghost device stays.
  if (m_pUinput) libevdev_uinput_destroy(m_pUinput);
  if (m_pDev) libevdev_free(m_pDev);
  // Closed last, and here, because libevdev does not close a descriptor its caller supplied.
  if (m_nFd >= 0) close(m_nFd);
}

int CUinputLibevdev::Open() {
  if (m_nFd >= 0) return -EBUSY;
  m_nFd = open(kUinputNode, O_RDWR | O_CLOEXEC);
  return m_nFd >= 0 ? 0 : -errno;
}

void CUinputLibevdev::SetName(const std::string& name) {
  if (m_pDev) libevdev_set_name(m_pDev, name.c_str());
}

void CUinputLibevdev::SetIds(uint16_t bustype, uint16_t vendor, uint16_t product) {
  if (!m_pDev) return;
  libevdev_set_id_bustype(m_pDev, bustype);
  libevdev_set_id_vendor(m_pDev, vendor);
  libevdev_set_id_product(m_pDev, product);
}

int CUinputLibevdev::EnableCode(unsigned type, unsigned code, const UinputRange* range) {
  if (!m_pDev) return -ENOMEM;
  input_absinfo abs{};
  const void* data = nullptr;
  // Only an absolute axis carries data; without a range it stays null and libevdev refuses the
  // code.
  if (type == EV_ABS && range) {
    abs.minimum = range->minimum;
    abs.maximum = range->maximum;
    data = &abs;
  }
  return libevdev_enable_event_code(m_pDev, type, code, data) == 0 ? 0 : -EINVAL;
}

int CUinputLibevdev::Create() {
  if (!m_pDev) return -ENOMEM;
  if (m_nFd < 0) return -EBADF;
  // A second creation would overwrite the pointer and leak the first device.
  if (m_pUinput) return -EINVAL;
  return libevdev_uinput_create_from_device(m_pDev, m_nFd, &m_pUinput);
}

int CUinputLibevdev::Write(unsigned type, unsigned code, int value) {
  if (!m_pUinput) return -EINVAL;
  return libevdev_uinput_write_event(m_pUinput, type, code, value);
}

std::string CUinputLibevdev::DevNode() const {
  const char* node = m_pUinput ? libevdev_uinput_get_devnode(m_pUinput) : nullptr;
  return node ? node : "";
}

std::unique_ptr<IUinputSeam> MakeUinputSeam() {
  if (UinputTwinPath()) {
    // The open error is handed to the twin, whose Open then reports it.
    const int error = CUinputTwin::OpenRecordFile();
    return std::make_unique<CUinputTwin>(CUinputTwin::FileRecorder(), error);
  }
  return std::make_unique<CUinputLibevdev>();
}
