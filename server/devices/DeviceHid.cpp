/*
 * Exchanges reports with a HID board through cphid. Open gets the handle and Configure then admits
 * traffic and picks the two-byte prefix for the board's style. ReadReport and WriteReport strip
 * and add those two leading bytes, so their callers see payload only, while ReadRaw and WriteRaw
 * pass the bytes through unchanged and without the kMaxPayload limit.
 */
#include "DeviceHid.h"

#include <cstring>

#include "Log.h"

namespace {

struct PrefixRow {
  int style;
  unsigned char prefix[2];
};
// Styles not listed keep the common 02 08.
const PrefixRow kPrefixes[] = {
    {0, {0x02, 0x08}},  {1, {0x02, 0x08}}, {22, {0x02, 0x08}}, {23, {0x02, 0x08}},
    {24, {0x02, 0x08}}, {6, {0x02, 0x10}}, {7, {0x02, 0x10}},
};

}  // namespace

CDeviceHid::CDeviceHid(const DeviceRecord& record) : CDeviceBase(record) {}

CDeviceHid::~CDeviceHid() { Close(); }

bool CDeviceHid::Open() {
  zlog::Out("in Open CDeviceHid::Open()\n");
  m_pHandle = cphid::hid_open(static_cast<uint16_t>(m_nVendorId),
                              static_cast<uint16_t>(m_nProductId), nullptr);
  bool ok = m_pHandle != nullptr;
  if (!ok) zlog::Error("open hid device failed!");
  zlog::Out("out Open CDeviceHid::Open()\n");
  return ok;
}

bool CDeviceHid::Configure() {
  m_bOpen = true;
  for (const PrefixRow& row : kPrefixes) {
    // A style without a row leaves m_Prefix as it was, which is how the default from the class
    // declaration survives.
    if (row.style == m_nStyle) memcpy(m_Prefix, row.prefix, sizeof m_Prefix);
  }
  return true;
}

void CDeviceHid::Close() {
  m_bOpen = false;
  if (m_pHandle) {
    cphid::hid_close(m_pHandle);
    m_pHandle = nullptr;
    zlog::Out("[Server]close hid successfully!\n");
  }
}

int CDeviceHid::ReadReport(unsigned char* buffer, int length) {
  if (!Usable() || length < 0 || length > kMaxPayload) return -1;
  unsigned char raw[kMaxPayload + 2] = {0};
  int n = cphid::hid_read_timeout(m_pHandle, raw, static_cast<size_t>(length) + 2, ReadWait());
  // Two bytes more than the payload were asked for, so this holds only for a complete report: with
  // length 6, 8 bytes must arrive, and bytes 2 to 7 are copied out.
  if (n > length + 1) {
    memcpy(buffer, raw + 2, static_cast<size_t>(length));
    return length;
  }
  return n;
}

int CDeviceHid::WriteReport(const unsigned char* buffer, int length) {
  if (!Usable() || length < 0 || length > kMaxPayload) return -1;
  unsigned char raw[kMaxPayload + 2] = {0};
  memcpy(raw, m_Prefix, 2);
  memcpy(raw + 2, buffer, static_cast<size_t>(length));
  int n = cphid::hid_write(m_pHandle, raw, static_cast<size_t>(length) + 2);
  // The prefix is taken off the count so that it compares with length: 6 payload bytes go out as 8
  // and give 6. Errors stay negative.
  return n < 0 ? n : n - 2;
}

int CDeviceHid::ReadRaw(unsigned char* buffer, int length) {
  if (!Usable() || length < 0) return -1;
  return cphid::hid_read_timeout(m_pHandle, buffer, static_cast<size_t>(length), ReadWait());
}

void CDeviceHid::WakeReader() {
  if (m_pHandle) cphid::hid_wake(m_pHandle);
}

int CDeviceHid::WriteRaw(const unsigned char* buffer, int length) {
  if (!Usable() || length < 0) return -1;
  return cphid::hid_write(m_pHandle, buffer, static_cast<size_t>(length));
}
