/*
 * Drives a serial board through cphid's cp210x calls. Open gets the handle, Configure sets up the
 * line and then raises m_bOpen, and reads and writes are refused until both have happened. Close
 * undoes both and may run again, as it can when the destructor follows an explicit Close.
 */
#include "DeviceCom.h"

#include "Log.h"

CDeviceCom::CDeviceCom(const DeviceRecord& record) : CDeviceBase(record) {}

CDeviceCom::~CDeviceCom() { Close(); }

// The mask drops bits 4 to 9, 11 and 31, and 0x8B0 puts back bits 4, 5, 7 and 11. So 0x800005BD
// becomes 0x40D after the mask and 0xCBD in the end.
uint32_t CDeviceCom::ControlFlagsFor(uint32_t current) { return (current & 0x7FFFF40Fu) | 0x8B0u; }

bool CDeviceCom::Open() {
  m_pHandle = cphid::cp210x_open(static_cast<uint16_t>(m_nVendorId),
                                 static_cast<uint16_t>(m_nProductId), 0);
  return m_pHandle != nullptr;
}

bool CDeviceCom::Configure() {
  cphid::cp210x_set_IFC(m_pHandle, 1);
  uint32_t flags = 0;
  cphid::cp210x_get_termios(m_pHandle, &flags);
  cphid::cp210x_set_termios(m_pHandle, ControlFlagsFor(flags), static_cast<uint32_t>(m_nBaudRate));
  m_bOpen = true;
  return true;
}

void CDeviceCom::Close() {
  m_bOpen = false;
  if (m_pHandle) {
    cphid::cp210x_close(m_pHandle);
    m_pHandle = nullptr;
    zlog::Out("[Server].........com closed!\n");
  }
}

int CDeviceCom::ReadReport(unsigned char* buffer, int length) {
  if (!Usable()) {
    zlog::Out("[Server]can not read:com not open or init\n");
    return -2;
  }
  if (length < 0) return -1;
  return cphid::cp210x_read_timeout(m_pHandle, buffer, static_cast<size_t>(length), ReadWait());
}

void CDeviceCom::WakeReader() {
  if (m_pHandle) cphid::cp210x_wake(m_pHandle);
}

int CDeviceCom::WriteReport(const unsigned char* buffer, int length) {
  if (!Usable()) {
    zlog::Out("[Server]can not write:com not open or init\n");
    return -1;
  }
  if (length < 0) return -1;
  return cphid::cp210x_write(m_pHandle, buffer, static_cast<size_t>(length));
}
