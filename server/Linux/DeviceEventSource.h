// Where the arrival monitor gets device events: libudev, or board-sim. Events are plain records so
// that the monitor's logic can be driven without either.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One device event; every field is a copy and may be absent.
struct DeviceEvent {
  std::optional<std::string> subsystem;  // of the event device
  std::optional<std::string> devtype;
  std::optional<std::string> devnode;
  std::optional<std::string> action;     // "add", "remove", ...; absent during enumeration
  std::optional<std::string> idProduct;  // attributes of the event's USB device
  std::optional<std::string> idVendor;
  std::optional<std::string> product;
  std::optional<std::string> devpath;
  bool hasUsbDevice = false;  // the event device has an ancestor that is a USB device
  bool hasHub = false;        // that USB device itself hangs on a USB device (its hub)
};

class IDeviceEventSource {
 public:
  virtual ~IDeviceEventSource() = default;
  // Releases any earlier context and creates a new one; false when the source cannot be used.
  virtual bool Open() = 0;
  // The devices of a subsystem present now, in the order the system lists them (no action).
  virtual std::vector<DeviceEvent> Enumerate(const std::string& subsystem) = 0;
  virtual bool StartMonitor() = 0;
  // Waits, with no time limit, for the next event or a Wake: 1 with an event, 0 with none (woken,
  // or the source had nothing after all), -1 when the wait failed (error says why).
  virtual int NextEvent(DeviceEvent* event, std::string* error) = 0;
  // Makes a waiting NextEvent (or the next one) return at once. Any thread.
  virtual void Wake() = 0;
  virtual void StopMonitor() = 0;
};

// libudev (UdevEventSource.cpp) and board-sim (SimEventSource.cpp).
std::unique_ptr<IDeviceEventSource> MakeUdevEventSource();
std::unique_ptr<IDeviceEventSource> MakeSimEventSource();
