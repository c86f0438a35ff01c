// What the arrival monitor knows about a board: one entry of the supported-device table, or a
// copy of it with the path of the physical device filled in.
#pragma once

#include <cstdint>
#include <string>

// Connection kinds.
enum { kConnHid = 1, kConnCp210x = 2, kConnCamera = 3 };

struct DeviceRecord {
  uint32_t m_nProductId = 0;  // USB product id (16 bits used)
  uint32_t m_nVendorId = 0;   // USB vendor id (16 bits used)
  int32_t m_nKind = 0;        // kConnHid, kConnCp210x or kConnCamera
  int32_t m_nBaudRate = 0;    // bits per second, serial boards only
  std::string m_strPath;      // USB interface device path, or video device node
  int32_t m_nStyle = 0;       // board style code, possibly provisional (22..24)
  // Camera boards: the product name the camera's USB device must report to be taken.
  std::string m_strCameraProduct = "USB 2.0 Camera";
  // The board's own raw range from its catalogue entry (range="XMIN YMIN XMAX YMAX"): what an
  // uncalibrated board is mapped from. Not set when the entry gives none.
  bool m_bHasRange = false;
  double m_Range[4] = {0, 0, 0, 0};  // x minimum, y minimum, x maximum, y maximum
};
