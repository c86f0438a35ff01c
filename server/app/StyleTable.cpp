#include "StyleTable.h"

namespace styles {
namespace {

using CK = ConversionKind;

const RawRange kNone = {0, 0, 0, 0};
const RawRange k12Bit = {0, 4095, 0, 4095};
const RawRange k14BitMirrored = {1, 16384, 1, 16384};  // 16384 - value
const RawRange kCameraTenths = {0, 3200, 0, 2400};     // tenths of a 320 x 240 camera pixel
// IR frames: a shadow edge is a 16-bit frame unit, the position its centre x 256 + a fraction.
const RawRange kIrSubUnits = {0, 65535.0 * 256 + 255, 0, 65535.0 * 256 + 255};
// Two-point touch frames: 16-bit positions as they come.
const RawRange k16Bit = {0, 65535, 0, 65535};
// UI: a 16-bit, b = stored - 0x4000 (-16384 .. 49151), turned by the board's 0.7853975:
// x = a sin t - b cos t, y = a cos t + b sin t, at the corners of that rectangle.
const RawRange kUiRotated = {-34755.03, 57925.46, -11585.23, 81095.26};

constexpr bool kFixed = true;
constexpr bool kEncodable = false;

// A row with a section but no class names a style whose class is not built yet: its section
// and raw range are known (the shipped configuration has the section), the factory makes nothing.
const StyleRow kRows[kStyleCount] = {
    {"StyleET", "CZynBoardWorkET", "ZynBoardWorkETPD", k12Bit, kFixed, CK::kPoints},
    {"StyleETD", "CZynBoardWorkETPD", "ZynBoardWorkETPD", k14BitMirrored, kFixed, CK::kPoints},
    {"StylePS", "CZynBoardWorkPS", "ZynBoardWorkPS", k12Bit, kFixed, CK::kPoints},
    {"StylePSG", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StylePSD", "CZynBoardWorkPSD", "ZynBoardWorkPSD", k12Bit, kFixed, CK::kPoints},
    {"StylePSDG", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StyleIR", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StyleIRG", "CZynBoardWorkIR", "ZynBoardWorkIR", kIrSubUnits, kEncodable, CK::kPoints},
    {"StyleIRD", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StyleIRDG", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StyleIRXG", "CZynBoardWorkIRX", "ZynBoardWorkIRX", k16Bit, kEncodable, CK::kPoints},
    {"StyleIRXDG", "CZynBoardWorkIRX", "ZynBoardWorkIRX", k16Bit, kEncodable, CK::kPoints},
    {"StyleIRQ", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StyleUI", "CZynBoardWorkUI", "ZynBoardWorkUI", kUiRotated, kEncodable, CK::kPoints},
    {"StyleLT", "CZynBoardWorkLT", "ZynBoardWorkLT", kCameraTenths, kFixed, CK::kAtf},
    {"StyleLTFD", "CZynBoardWorkLT", "ZynBoardWorkLT", kCameraTenths, kFixed, CK::kAtf},
    {"StyleLTTD", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StyleDVT", "CZynBoardWorkDVT", "ZynBoardWorkDVT", k16Bit, kEncodable, CK::kPoints},
    {"StyleOI", nullptr, nullptr, kNone, kEncodable, CK::kPoints},
    {"StyleETP", "CZynBoardWorkETPD", "ZynBoardWorkETPD", k14BitMirrored, kFixed, CK::kPoints},
    {"StyleETPD", "CZynBoardWorkETPD", "ZynBoardWorkETPD", k14BitMirrored, kFixed, CK::kPoints},
};

}  // namespace

const StyleRow* Row(int code) { return (code >= 0 && code < kStyleCount) ? &kRows[code] : nullptr; }

const char* StyleCodeName(int code) {
  const StyleRow* row = Row(code);
  return row ? row->linkName : nullptr;
}

const char* WorkClassName(int code) {
  const StyleRow* row = Row(code);
  return row ? row->workClass : nullptr;
}

const char* WorkStyleName(int code) {
  const StyleRow* row = Row(code);
  return row && row->workClass ? row->section : nullptr;
}

const StyleRow* Rows(int& count) {
  count = kStyleCount;
  return kRows;
}

const StyleRow* SectionRow(const std::string& section) {
  const std::string ownClass = "C" + section;
  for (const StyleRow& row : kRows)
    if (row.workClass && ownClass == row.workClass) return &row;
  for (const StyleRow& row : kRows)
    if (row.section && section == row.section) return &row;
  return nullptr;
}

}  // namespace styles
