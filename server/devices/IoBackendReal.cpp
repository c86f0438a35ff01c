// The hardware: hidapi (hidraw) for HID boards, libudev to find the tty of a serial bridge.
#include <hidapi/hidapi.h>
#include <libudev.h>

#include <cstdlib>

#include "IoBackend.h"

namespace {

class CHidapiPort : public IHidPort {
 public:
  explicit CHidapiPort(hid_device* handle) : m_pHandle(handle) {}
  ~CHidapiPort() override { hid_close(m_pHandle); }
  int Read(uint8_t* buffer, size_t length, int timeoutMs) override {
    return hid_read_timeout(m_pHandle, buffer, length, timeoutMs);
  }
  int Write(const uint8_t* data, size_t length) override {
    return hid_write(m_pHandle, data, length);
  }

 private:
  hid_device* m_pHandle;
};

bool HasIds(udev_device* usb, uint16_t vendorId, uint16_t productId) {
  const char* vid = udev_device_get_sysattr_value(usb, "idVendor");
  const char* pid = udev_device_get_sysattr_value(usb, "idProduct");
  return vid && pid && strtoul(vid, nullptr, 16) == vendorId &&
         strtoul(pid, nullptr, 16) == productId;
}

class CRealIoBackend : public IIoBackend {
 public:
  std::unique_ptr<IHidPort> OpenHid(uint16_t vendorId, uint16_t productId) override {
    hid_device* handle = hid_open(vendorId, productId, nullptr);
    if (!handle) return nullptr;
    return std::make_unique<CHidapiPort>(handle);
  }

  std::string FindSerialTty(uint16_t vendorId, uint16_t productId) override {
    std::string node;
    udev* ctx = udev_new();
    if (!ctx) return node;
    udev_enumerate* en = udev_enumerate_new(ctx);
    udev_enumerate_add_match_subsystem(en, "tty");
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
