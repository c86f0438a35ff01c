// One board as the work thread sees it: open, configure, identify, read reports, write commands.
#pragma once

#include <cstdint>
#include <string>

#include "DeviceRecord.h"

class CDeviceBase {
 public:
  // Bounds of the identification exchange: a board that never answers with known bytes must not
  // hold the monitor (and its lock) for ever.
  static constexpr int kIdentifyMaxExchanges = 30;
  static constexpr int kIdentifyMaxMillis = 3000;

  explicit CDeviceBase(const DeviceRecord& record);
  virtual ~CDeviceBase();
  CDeviceBase(const CDeviceBase&) = delete;
  CDeviceBase& operator=(const CDeviceBase&) = delete;

  virtual bool Open() = 0;
  virtual bool Configure() = 0;
  virtual void Close() = 0;
  virtual int ReadReport(unsigned char* buffer, int length) = 0;
  virtual int WriteReport(const unsigned char* buffer, int length) = 0;
  virtual int ReadRaw(unsigned char* buffer, int length);
  virtual int WriteRaw(const unsigned char* buffer, int length);
  virtual int SendStartCommand();
  virtual bool IsSameDevice(const DeviceRecord& record);
  // Resolves a provisional style code (22..24) from the board's answer to the start command and
  // learns whether it has hardware side keys. False when the board is gone or never answers with
  // known bytes.
  virtual bool Identify();
  virtual void SetScanWindow(uint64_t firstCorner, uint64_t secondCorner);

  bool HasHardwareKeys() const { return m_bHadHand; }
  bool IsOpen() const { return m_bOpen; }
  uint32_t ProductId() const { return m_nProductId; }
  uint32_t VendorId() const { return m_nVendorId; }
  int Kind() const { return m_nKind; }
  int BaudRate() const { return m_nBaudRate; }
  const std::string& Path() const { return m_strPath; }
  int Style() const { return m_nStyle; }
  int ReadTimeout() const { return m_nReadTimeout; }
  // The catalogue's range of the board (x minimum, y minimum, x maximum, y maximum); false when
  // its entry gives none.
  bool CatalogRange(double out[4]) const;

 protected:
  bool m_bHadHand = false;  // "Is_Had_Hand"
  bool m_bOpen = false;
  uint32_t m_nProductId;
  uint32_t m_nVendorId;
  int32_t m_nKind;
  int32_t m_nBaudRate;
  std::string m_strPath;
  int32_t m_nStyle;
  int32_t m_nReadTimeout = 500;
  bool m_bHasRange = false;
  double m_Range[4] = {0, 0, 0, 0};

 private:
  // One accepted reply: applies both identification tables. False when a byte is not in them.
  bool ApplyIdentification(const unsigned char* reply);
};
