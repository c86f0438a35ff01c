#include "StyleTable.h"

namespace styles {
namespace {

using CK = ConversionKind;

const RawRange kNone = {0, 0, 0, 0};
const RawRange k12Bit = {0, 4095, 0, 4095};
const RawRange k14BitMirrored = {1, 16384, 1, 16384};  // 16384 - value
// The square the UI board's rotation spans: its distance value |b| reaches 9500 at the corners.
const RawRange kRotatedSquare = {0, 13435, 0, 13435};
const RawRange kCameraTenths = {0, 3200, 0, 2400};     // tenths of a 320 x 240 camera pixel
// IR frames: 128 frame units in 1/256 steps; the frame's own size is what its calibration learns.
const RawRange kIrSubUnits = {0, 32767, 0, 32767};
const RawRange k15Bit = {0, 32767, 0, 32767};          // two-point touch frames (HID digitiser)

// A row with a section but no class names a style whose class is not built yet: its section
// and raw range are known (the shipped configuration has the section), the factory makes nothing.
const StyleRow kRows[kStyleCount] = {
    {"StyleET", "CZynBoardWorkET", "ZynBoardWorkETPD", k12Bit, CK::kPoints},
    {"StyleETD", "CZynBoardWorkETPD", "ZynBoardWorkETPD", k14BitMirrored, CK::kPoints},
    {"StylePS", "CZynBoardWorkPS", "ZynBoardWorkPS", k12Bit, CK::kPoints},
    {"StylePSG", nullptr, nullptr, kNone, CK::kPoints},
    {"StylePSD", "CZynBoardWorkPSD", "ZynBoardWorkPSD", k12Bit, CK::kPoints},
    {"StylePSDG", nullptr, nullptr, kNone, CK::kPoints},
    {"StyleIR", nullptr, nullptr, kNone, CK::kPoints},
    {"StyleIRG", "CZynBoardWorkIR", "ZynBoardWorkIR", kIrSubUnits, CK::kPoints},
    {"StyleIRD", nullptr, nullptr, kNone, CK::kPoints},
    {"StyleIRDG", nullptr, nullptr, kNone, CK::kPoints},
    {"StyleIRXG", "CZynBoardWorkIRX", "ZynBoardWorkIRX", k15Bit, CK::kPoints},
    {"StyleIRXDG", "CZynBoardWorkIRX", "ZynBoardWorkIRX", k15Bit, CK::kPoints},
    {"StyleIRQ", nullptr, nullptr, kNone, CK::kPoints},
    {"StyleUI", "CZynBoardWorkUI", "ZynBoardWorkUI", kRotatedSquare, CK::kPoints},
    {"StyleLT", "CZynBoardWorkLT", "ZynBoardWorkLT", kCameraTenths, CK::kAtf},
    {"StyleLTFD", "CZynBoardWorkLT", "ZynBoardWorkLT", kCameraTenths, CK::kAtf},
    {"StyleLTTD", nullptr, nullptr, kNone, CK::kPoints},
    {"StyleDVT", "CZynBoardWorkDVT", "ZynBoardWorkDVT", k15Bit, CK::kPoints},
    {"StyleOI", nullptr, nullptr, kNone, CK::kPoints},
    {"StyleETP", "CZynBoardWorkETPD", "ZynBoardWorkETPD", k14BitMirrored, CK::kPoints},
    {"StyleETPD", "CZynBoardWorkETPD", "ZynBoardWorkETPD", k14BitMirrored, CK::kPoints},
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
