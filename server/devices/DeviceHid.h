// A HID board: reports carry a report identifier and a length byte in front of the payload.
#pragma once

#include "Cp210xHid.h"
#include "DeviceBase.h"

class CDeviceHid : public CDeviceBase {
 public:
  // Longest payload of one report.
  static constexpr int kMaxPayload = 48;

  explicit CDeviceHid(const DeviceRecord& record);
  ~CDeviceHid() override;

  bool Open() override;
  bool Configure() override;
  void Close() override;
  int ReadReport(unsigned char* buffer, int length) override;
  int WriteReport(const unsigned char* buffer, int length) override;
  int ReadRaw(unsigned char* buffer, int length) override;
  int WriteRaw(const unsigned char* buffer, int length) override;
  void WakeReader() override;

  const unsigned char* WritePrefix() const { return m_Prefix; }

 private:
  bool Usable() const { return m_pHandle && m_bOpen; }

  cphid::HidHandle* m_pHandle = nullptr;
  unsigned char m_Prefix[2] = {0x02, 0x08};
};
