// A board behind a CP210x USB-to-serial bridge.
#pragma once

#include "Cp210xHid.h"
#include "DeviceBase.h"

class CDeviceCom : public CDeviceBase {
 public:
  explicit CDeviceCom(const DeviceRecord& record);
  ~CDeviceCom() override;

  // The control flags Configure sets from the port's current ones: 8 data bits, one stop bit, no
  // parity, receiver on, modem lines ignored, no hardware flow control; every other bit kept.
  static uint32_t ControlFlagsFor(uint32_t current);

  bool Open() override;
  bool Configure() override;
  void Close() override;
  int ReadReport(unsigned char* buffer, int length) override;
  int WriteReport(const unsigned char* buffer, int length) override;
  void WakeReader() override;

 private:
  bool Usable() const { return m_pHandle && m_bOpen; }

  cphid::ComHandle* m_pHandle = nullptr;
};
