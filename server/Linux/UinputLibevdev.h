// The kernel's uinput through libevdev: one virtual input device per object.
#pragma once

#include "UinputSeam.h"

// Declared here so that users of this header do not need the libevdev headers.
struct libevdev;
struct libevdev_uinput;

class CUinputLibevdev : public IUinputSeam {
 public:
  CUinputLibevdev();
  ~CUinputLibevdev() override;
  // The object owns a descriptor and two raw pointers; a copy would release them twice.
  CUinputLibevdev(const CUinputLibevdev&) = delete;
  CUinputLibevdev& operator=(const CUinputLibevdev&) = delete;

  int Open() override;
  void SetName(const std::string& name) override;
  void SetIds(uint16_t bustype, uint16_t vendor, uint16_t product) override;
  int EnableCode(unsigned type, unsigned code, const UinputRange* range) override;
  int Create() override;
  int Write(unsigned type, unsigned code, int value) override;
  std::string DevNode() const override;

 private:
  int m_nFd = -1;
  libevdev* m_pDev = nullptr;
  // Null until Create succeeds; Write and DevNode test it to know whether the device exists.
  libevdev_uinput* m_pUinput = nullptr;
};
