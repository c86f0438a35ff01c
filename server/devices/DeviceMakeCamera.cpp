/*
 * Builds the camera device, so that DeviceMake.cpp needs no DeviceCam.h.
 */
#include "DeviceCam.h"
#include "DeviceMake.h"

std::unique_ptr<CDeviceBase> CDeviceMakeCamera(const DeviceRecord& record) {
  return std::make_unique<CDeviceCam>(record);
}
