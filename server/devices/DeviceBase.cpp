/*
 * Holds what the board classes share: catalogue data copied from a DeviceRecord, default bodies
 * for optional operations, and the exchange that settles a provisional style code. Identify sends
 * the start command and reads the answer through the derived class, then ApplyIdentification looks
 * up the first two reply bytes in the tables here. The outcome is kept in the style code and the
 * side-key flag.
 */
#include "DeviceBase.h"

#include <chrono>

#include "Log.h"

namespace {

// First reply byte: which family the board belongs to.
struct FamilyRow {
  unsigned char byte0;
  int family;  // 0: ET-like (22->0, 23->1), 2: PS-like (22->2, 23->4)
};
const FamilyRow kFamilies[] = {{0xE5, 0}, {0xE6, 0}, {0xE8, 0}, {0xE9, 0},
                               {0xEA, 0}, {0xEC, 0}, {0xC8, 2}};

// Second reply byte: whether the board has hardware side keys.
struct KeyRow {
  unsigned char byte1;
  bool hardwareKeys;
};
const KeyRow kKeys[] = {{0xEF, false}, {0xED, true},  {0xCE, true},  {0xDD, false},
                        {0xCC, true},  {0xCA, true},  {0xDA, false}, {0x5F, false},
                        {0x55, true},  {0xAF, false}, {0xA5, true}};

const FamilyRow* FindFamily(unsigned char byte0) {
  for (const FamilyRow& row : kFamilies)
    if (row.byte0 == byte0) return &row;
  return nullptr;
}

const KeyRow* FindKeys(unsigned char byte1) {
  for (const KeyRow& row : kKeys)
    if (row.byte1 == byte1) return &row;
  return nullptr;
}

// Code 24 boards are resolved by the second byte alone.
int ResolveCode24(unsigned char byte1) {
  if (byte1 == 0x55 || byte1 == 0x5F) return 19;  // StyleETP
  if (byte1 == 0xA5 || byte1 == 0xAF) return 20;  // StyleETPD
  return 24;
}

}  // namespace

CDeviceBase::CDeviceBase(const DeviceRecord& record)
    : m_nProductId(record.m_nProductId),
      m_nVendorId(record.m_nVendorId),
      m_nKind(record.m_nKind),
      m_nBaudRate(record.m_nBaudRate),
      m_strPath(record.m_strPath),
      m_nStyle(record.m_nStyle),
      m_bHasRange(record.m_bHasRange) {
  for (int i = 0; i < 4; ++i) m_Range[i] = record.m_Range[i];
}

// Leaves out untouched when the record had no range, so the caller must check the result.
bool CDeviceBase::CatalogRange(double out[4]) const {
  if (!m_bHasRange) return false;
  for (int i = 0; i < 4; ++i) out[i] = m_Range[i];
  return true;
}

CDeviceBase::~CDeviceBase() = default;

int CDeviceBase::ReadRaw(unsigned char*, int) { return -1; }

int CDeviceBase::WriteRaw(const unsigned char*, int) {
  zlog::Out("base.........\n");
  return -1;
}

int CDeviceBase::SendStartCommand() {
  const unsigned char start[8] = {0xCE, 0, 0, 0, 0, 0, 0, 0};
  return WriteReport(start, sizeof start);
}

bool CDeviceBase::IsSameDevice(const DeviceRecord& record) { return m_strPath == record.m_strPath; }

void CDeviceBase::SetScanWindow(uint64_t, uint64_t) {}

// Both bytes must be known, even for code 24, whose style comes from the second byte alone. Style
// 23 with reply C8 A5 becomes 4 with side keys; style 24 with E5 5F becomes 19 without them.
bool CDeviceBase::ApplyIdentification(const unsigned char* reply) {
  const FamilyRow* family = FindFamily(reply[0]);
  if (!family) return false;
  if (m_nStyle == 22)
    m_nStyle = family->family == 0 ? 0 : 2;
  else if (m_nStyle == 23)
    m_nStyle = family->family == 0 ? 1 : 4;
  const KeyRow* keys = FindKeys(reply[1]);
  if (!keys) return false;
  m_bHadHand = keys->hardwareKeys;
  if (m_nStyle == 24) m_nStyle = ResolveCode24(reply[1]);
  return true;
}

// Styles outside 22..24 are already final, so nothing is sent and the board counts as having no
// side keys. Otherwise the start command is repeated until a reply is accepted, a read returns -1,
// or 30 exchanges or 3000 ms are used up.
bool CDeviceBase::Identify() {
  if (m_nStyle < 22 || m_nStyle > 24) {
    m_bHadHand = false;
    return true;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kIdentifyMaxMillis);
  for (int exchange = 1;; ++exchange) {
    SendStartCommand();
    unsigned char reply[8] = {0};
    int n = ReadReport(reply, sizeof reply);
    if (n == -1) {
      zlog::Out("quit\n");
      return false;
    }
    // A short, empty or unknown reply isn't fatal; it falls through to the limits and another
    // round.
    if (n == 8 && ApplyIdentification(reply)) return true;
    if (exchange >= kIdentifyMaxExchanges) {
      zlog::Error("board not identified: no known reply in %d exchanges", exchange);
      return false;
    }
    // The clock is checked only between exchanges, so the last read may run past the deadline by
    // its own waiting time.
    if (std::chrono::steady_clock::now() >= deadline) {
      zlog::Error("board not identified: no known reply within %d ms (%d exchanges)",
                  kIdentifyMaxMillis, exchange);
      return false;
    }
  }
}
