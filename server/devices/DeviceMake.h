// Makes the device object for a record's connection kind.
#pragma once

#include <memory>

#include "DeviceBase.h"
#include "DeviceRecord.h"

// A CDeviceHid for kind 1, a CDeviceCom for kind 2, CDeviceMakeCamera's device for kind 3; none
// for any other kind.
std::unique_ptr<CDeviceBase> CDeviceMake(const DeviceRecord& record);

// The device of a camera board, a CDeviceCam (DeviceMakeCamera.cpp).
std::unique_ptr<CDeviceBase> CDeviceMakeCamera(const DeviceRecord& record);
