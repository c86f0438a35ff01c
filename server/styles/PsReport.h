// The report layout of the PS and PSD pen boards: eight bytes, header EE or AA, status code in
// byte 2, Y in bytes 3-4 and X in bytes 5-6 (six bits from each byte), XOR check in byte 7.
#pragma once

#include <cstddef>
#include <cstdint>

namespace psreport {

constexpr int kLength = 8;

enum Status : uint8_t {
  kSize = 0x50,          // contact-size report
  kContact = 0x51,
  kLift = 0x61,
  kTimedContact = 0x62,  // PSD: a contact whose lift is never reported
};

constexpr uint8_t kAnyHeader = 0;

struct StatusType {
  uint8_t status;
  uint8_t header;  // kAnyHeader: either
  int type;
};

// Report type of each status code; any other code is type 10 (the key-code table).
constexpr int kKeyType = 10;
inline constexpr StatusType kPsTypes[] = {
    {kContact, kAnyHeader, 0}, {kLift, kAnyHeader, 2}, {kSize, kAnyHeader, 6}};
// PSD: AA is the first pen, EE the second.
inline constexpr StatusType kPsdTypes[] = {
    {kContact, 0xAA, 0}, {kContact, 0xEE, 1}, {kLift, 0xAA, 2},       {kLift, 0xEE, 3},
    {kSize, 0xAA, 6},    {kSize, 0xEE, 7},    {kTimedContact, 0xAA, 8}, {kTimedContact, 0xEE, 9}};

template <std::size_t N>
int TypeOf(const uint8_t* report, const StatusType (&rows)[N]) {
  for (const StatusType& row : rows)
    if (report[2] == row.status && (row.header == kAnyHeader || report[0] == row.header))
      return row.type;
  return kKeyType;
}

// Twelve-bit position, Y first in the report.
inline void Position(const uint8_t* report, double& x, double& y) {
  x = (report[5] & 0x3F) * 64 + (report[6] & 0x3F);
  y = (report[3] & 0x3F) * 64 + (report[4] & 0x3F);
}

struct KeyCode {
  const char* action;
  uint8_t first;   // PS and PSD
  uint8_t second;  // PSD only
};

// The frame keys of both boards, in the order of the fourteen actions.
inline constexpr KeyCode kKeyCodes[] = {
    {"anew", 0xA9, 0xB9}, {"save", 0xAA, 0xBA}, {"prev", 0xAB, 0xBB},   {"next", 0xAC, 0xBC},
    {"mous", 0xC1, 0xE1}, {"bpen", 0xC6, 0xE6}, {"rpen", 0xC5, 0xE5},   {"lpen", 0xC4, 0xE4},
    {"gpen", 0xC3, 0xE3}, {"eare", 0xC2, 0xE2}, {"cust", 0xAD, 0xBD},   {"cusp", 0xAE, 0xBE},
    {"orient", 0xA2, 0xB2}, {"board", 0xA1, 0xB1},
};

}  // namespace psreport
