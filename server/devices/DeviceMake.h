// Makes the device object for a record's connection kind.
#pragma once

#include <memory>

#include "DeviceBase.h"
#include "DeviceRecord.h"

// A CDeviceHid for kind 1, a CDeviceCom for kind 2; none for any other kind (camera boards are
// not supported by this build).
std::unique_ptr<CDeviceBase> CDeviceMake(const DeviceRecord& record);
