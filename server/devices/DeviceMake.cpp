/*
 * Maps a record's connection kind to a new device object owned by the caller; an unknown kind
 * gives null.
 */
#include "DeviceMake.h"

#include "DeviceCom.h"
#include "DeviceHid.h"

std::unique_ptr<CDeviceBase> CDeviceMake(const DeviceRecord& record) {
  switch (record.m_nKind) {
    case kConnHid:
      return std::make_unique<CDeviceHid>(record);
    case kConnCp210x:
      return std::make_unique<CDeviceCom>(record);
    case kConnCamera:
      return CDeviceMakeCamera(record);
    default:
      return nullptr;
  }
}
