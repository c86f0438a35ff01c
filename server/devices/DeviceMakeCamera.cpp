#include "DeviceMake.h"

// No camera device class yet: camera boards are recognised but not opened.
std::unique_ptr<CDeviceBase> CDeviceMakeCamera(const DeviceRecord&) { return nullptr; }
