// The kernel's uinput as the pointer output needs it, behind one small interface that follows
// the libevdev calls: open /dev/uinput, describe the device (name, ids, event codes, axis
// ranges), create it, write events. The real one is CUinputLibevdev; tests and the daemon under
// BOARD_UINPUT_TWIN use CUinputTwin, which refuses what the kernel refuses and records the
// stream. Every call returns 0 or a negative errno, as libevdev does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct UinputRange {
  int minimum = 0;
  int maximum = 0;
};

class IUinputSeam {
 public:
  virtual ~IUinputSeam() = default;
  // Opens /dev/uinput for writing.
  virtual int Open() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetIds(uint16_t bustype, uint16_t vendor, uint16_t product) = 0;
  // Enables an event code (and its type); an EV_ABS code needs its range.
  virtual int EnableCode(unsigned type, unsigned code, const UinputRange* range) = 0;
  // Creates the kernel device from the description; destroyed with the object.
  virtual int Create() = 0;
  // One event; the caller ends each frame with EV_SYN / SYN_REPORT.
  virtual int Write(unsigned type, unsigned code, int value) = 0;
  // The device node once created (empty before, or when unknown).
  virtual std::string DevNode() const = 0;
};

// The seam in use: the twin when BOARD_UINPUT_TWIN names a record file, otherwise the kernel.
std::unique_ptr<IUinputSeam> MakeUinputSeam();
// The record file of the twin, or null when the kernel is used.
const char* UinputTwinPath();
