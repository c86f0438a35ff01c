// The hardware: HID boards on their hidraw node and serial bridges on their tty, both found
// through libudev.
#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IoBackend.h"

namespace {

// A HID board on its hidraw node. Read and write are what hidapi's hidraw backend does (one report
// per read(), report identifier first on write()), but the wait is a poll on the node together
// with an eventfd, so that a read can wait without a time limit and still end at once on Wake.
class CHidrawPort : public IHidPort {
 public:
  explicit CHidrawPort(int fd) : m_nFd(fd), m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~CHidrawPort() override {
    close(m_nFd);
    if (m_nWakeFd >= 0) close(m_nWakeFd);
  }
  int Read(uint8_t* buffer, size_t length, int timeoutMs) override {
    pollfd fds[2] = {{m_nFd, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    int ready;
    do {
      ready = poll(fds, m_nWakeFd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    if (m_nWakeFd >= 0 && (fds[1].revents & POLLIN)) {
      uint64_t count;
      if (read(m_nWakeFd, &count, sizeof count) < 0) {
        // Non-blocking: nothing left to drain.
      }
      return 0;
    }
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;  // unplugged
    ssize_t n = read(m_nFd, buffer, length);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return static_cast<int>(n);
  }
  int Write(const uint8_t* data, size_t length) override {
    ssize_t n;
    do {
      n = write(m_nFd, data, length);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
  }
  void Wake() override {
    const uint64_t one = 1;
    if (m_nWakeFd >= 0 && write(m_nWakeFd, &one, sizeof one) < 0) {
      // The counter is full: a wake is pending anyway.
    }
  }

 private:
  int m_nFd;
  int m_nWakeFd;
};

bool HasIds(udev_device* usb, uint16_t vendorId, uint16_t productId) {
  const char* vid = udev_device_get_sysattr_value(usb, "idVendor");
  const char* pid = udev_device_get_sysattr_value(usb, "idProduct");
  return vid && pid && strtoul(vid, nullptr, 16) == vendorId &&
         strtoul(pid, nullptr, 16) == productId;
}

class CRealIoBackend : public IIoBackend {
 public:
  // The first hidraw node of a board with these ids, as hidapi's hid_open picks it.
  std::unique_ptr<IHidPort> OpenHid(uint16_t vendorId, uint16_t productId) override {
    const std::string node = FindNode("hidraw", vendorId, productId);
    if (node.empty()) return nullptr;
    int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<CHidrawPort>(fd);
  }

  std::string FindSerialTty(uint16_t vendorId, uint16_t productId) override {
    return FindNode("tty", vendorId, productId);
  }

 private:
  // The device node of the first device of the subsystem whose USB device has these ids.
  static std::string FindNode(const char* subsystem, uint16_t vendorId, uint16_t productId) {
    std::string node;
    udev* ctx = udev_new();
    if (!ctx) return node;
    udev_enumerate* en = udev_enumerate_new(ctx);
    udev_enumerate_add_match_subsystem(en, subsystem);
    udev_enumerate_scan_devices(en);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en)) {
      udev_device* dev = udev_device_new_from_syspath(ctx, udev_list_entry_get_name(entry));
      if (!dev) continue;
      // The parent is owned by dev and goes with it.
      udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
      const char* devnode = udev_device_get_devnode(dev);
      if (usb && devnode && HasIds(usb, vendorId, productId)) node = devnode;
      udev_device_unref(dev);
      if (!node.empty()) break;
    }
    udev_enumerate_unref(en);
    udev_unref(ctx);
    return node;
  }
};

}  // namespace

std::unique_ptr<IIoBackend> MakeRealIoBackend() { return std::make_unique<CRealIoBackend>(); }
