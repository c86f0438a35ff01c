// Device events from libudev: enumeration and the kernel's "udev" event source.
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "DeviceEventSource.h"

namespace {

std::optional<std::string> Text(const char* value) {
  return value ? std::optional<std::string>(value) : std::nullopt;
}

DeviceEvent BuildEvent(udev_device* dev) {
  DeviceEvent ev;
  ev.subsystem = Text(udev_device_get_subsystem(dev));
  ev.devtype = Text(udev_device_get_devtype(dev));
  ev.devnode = Text(udev_device_get_devnode(dev));
  ev.action = Text(udev_device_get_action(dev));
  ev.devpath = Text(udev_device_get_devpath(dev));
  // Parents belong to dev and go with it.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
  if (usb) {
    ev.hasUsbDevice = true;
    ev.idProduct = Text(udev_device_get_sysattr_value(usb, "idProduct"));
    ev.idVendor = Text(udev_device_get_sysattr_value(usb, "idVendor"));
    ev.product = Text(udev_device_get_sysattr_value(usb, "product"));
    ev.hasHub = udev_device_get_parent_with_subsystem_devtype(usb, "usb", "usb_device") != nullptr;
  }
  return ev;
}

class CUdevEventSource : public IDeviceEventSource {
 public:
  CUdevEventSource() : m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~CUdevEventSource() override {
    StopMonitor();
    if (m_pUdev) udev_unref(m_pUdev);
    if (m_nWakeFd >= 0) close(m_nWakeFd);
  }

  bool Open() override {
    StopMonitor();
    if (m_pUdev) udev_unref(m_pUdev);
    m_pUdev = udev_new();
    return m_pUdev != nullptr;
  }

  std::vector<DeviceEvent> Enumerate(const std::string& subsystem) override {
    std::vector<DeviceEvent> events;
    if (!m_pUdev) return events;
    udev_enumerate* en = udev_enumerate_new(m_pUdev);
    if (!en) return events;
    udev_enumerate_add_match_subsystem(en, subsystem.c_str());
    udev_enumerate_scan_devices(en);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en)) {
      udev_device* dev = udev_device_new_from_syspath(m_pUdev, udev_list_entry_get_name(entry));
      if (!dev) continue;
      events.push_back(BuildEvent(dev));
      udev_device_unref(dev);
    }
    udev_enumerate_unref(en);
    return events;
  }

  bool StartMonitor() override {
    if (!m_pUdev) return false;
    m_pMonitor = udev_monitor_new_from_netlink(m_pUdev, "udev");
    if (!m_pMonitor) return false;
    if (udev_monitor_enable_receiving(m_pMonitor) < 0) {
      StopMonitor();
      return false;
    }
    return true;
  }

  int NextEvent(DeviceEvent* event, std::string* error) override {
    if (!m_pMonitor) {
      *error = "no event monitor";
      return -1;
    }
    // Sleeps until the kernel has an event or a Wake: nothing happens on its own in between.
    pollfd fds[2] = {{udev_monitor_get_fd(m_pMonitor), POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    const int count = m_nWakeFd >= 0 ? 2 : 1;
    if (poll(fds, count, count == 2 ? -1 : kNoWakeFdMs) < 0) {
      if (errno == EINTR) return 0;
      *error = strerror(errno);
      return -1;
    }
    if (count == 2 && (fds[1].revents & POLLIN)) {
      uint64_t drained;
      if (read(m_nWakeFd, &drained, sizeof drained) < 0) {
        // Non-blocking: another reader took the count first.
      }
      return 0;
    }
    if (!(fds[0].revents & POLLIN)) return 0;
    // The monitor's socket does not block: nothing there gives null.
    udev_device* dev = udev_monitor_receive_device(m_pMonitor);
    if (!dev) return 0;
    *event = BuildEvent(dev);
    udev_device_unref(dev);
    return 1;
  }

  void StopMonitor() override {
    if (m_pMonitor) udev_monitor_unref(m_pMonitor);
    m_pMonitor = nullptr;
  }

  void Wake() override {
    const uint64_t one = 1;
    if (m_nWakeFd >= 0 && write(m_nWakeFd, &one, sizeof one) < 0) {
      // The counter is full: a wake is pending anyway.
    }
  }

 private:
  // Without an eventfd (descriptors exhausted at start) the wait falls back to the old bound, so
  // that a stop request is still seen.
  static constexpr int kNoWakeFdMs = 1000;
  int m_nWakeFd;
  udev* m_pUdev = nullptr;
  udev_monitor* m_pMonitor = nullptr;
};

}  // namespace

std::unique_ptr<IDeviceEventSource> MakeUdevEventSource() {
  return std::make_unique<CUdevEventSource>();
}
