#include "StyleTable.h"

namespace styles {
namespace {

using CK = ConversionKind;

constexpr RawRange kNone = {0, 0, 0, 0};
constexpr RawRange k12Bit = {0, 4095, 0, 4095};
constexpr RawRange k14BitMirrored = {1, 16384, 1, 16384};  // 16384 - value
constexpr RawRange kCameraTenths = {0, 3200, 0, 2400};     // tenths of a 320 x 240 camera pixel
// IR frames: a shadow edge is a 16-bit frame unit, the position its centre x 256 + a fraction.
constexpr RawRange kIrSubUnits = {0, 65535.0 * 256 + 255, 0, 65535.0 * 256 + 255};
// Two-point touch frames: 16-bit positions as they come.
constexpr RawRange k16Bit = {0, 65535, 0, 65535};
// UI: a 16-bit, b = stored - 0x4000 (-16384 .. 49151), turned by the board's 0.7853975:
// x = a sin t - b cos t, y = a cos t + b sin t, at the corners of that rectangle.
constexpr RawRange kUiRotated = {-34755.03, 57925.46, -11585.23, 81095.26};

constexpr bool kFixed = true;
constexpr bool kEncodable = false;

constexpr OrientChoices kUsualPoints = {{4, 9, 20, 0}, 9};
constexpr FrameSetup kNoFrameSetup = {false, false, 0, false};

// Every style but IR drops 8 reports of a calibration touch; IR frames settle over 12.
constexpr int kSkip = 8;
constexpr int kKeys = 28;

constexpr StyleTraits kOther = {Family::kNone, "", nullptr, CK::kPoints, 8, kSkip, kKeys, false, false,
                                false, false, false, kUsualPoints, kNoFrameSetup, false};

//                                family          label   section             conversion   report  skip
//                                soft keys  derive size  pen buttons  pen-key choice  dual   split
//                                calibration points        frame-setup, hub only
constexpr StyleTraits kEtpd = {Family::kPen,    "ETPD", "ZynBoardWorkETPD", CK::kPoints, 8,      kSkip,
                               kKeys,     false,       true,        false,          true,  true,
                               kUsualPoints,             kNoFrameSetup, false};
constexpr StyleTraits kPs = {Family::kPen,      "PS",   "ZynBoardWorkPS",   CK::kPoints, 8,      kSkip,
                             kKeys,       false,       false,       false,          false, false,
                             kUsualPoints,               kNoFrameSetup, false};
// PSD has dual split only: "StartDual" (command 8) is refused.
constexpr StyleTraits kPsd = {Family::kPen,     "PSD",  "ZynBoardWorkPSD",  CK::kPoints, 8,      kSkip,
                              kKeys,      true,        false,       false,          false, true,
                              {{4, 12, 0, 0}, 4},       kNoFrameSetup, false};
// IR measures sizes in the daemon (windows 0..10, 3..20, 10..80 for "auto1".."auto3").
constexpr StyleTraits kIr = {Family::kTouch,    "IR",   "ZynBoardWorkIR",   CK::kPoints, 16,     12,
                             kKeys,       false,       false,       false,          false, false,
                             kUsualPoints,               {true, true, 5, false}, false};
// The two-point frames report one size per touch (the third report's); the tool averages it.
constexpr StyleTraits kIrx = {Family::kTouch,   "IRX",  "ZynBoardWorkIRX",  CK::kPoints, 64,     kSkip,
                              kKeys,      true,        false,       true,           true,  true,
                              kUsualPoints,              {true, false, 5, false}, true};
constexpr StyleTraits kDvt = {Family::kTouch,   "DVT",  "ZynBoardWorkDVT",  CK::kPoints, 64,     kSkip,
                              kKeys,      false,       false,       false,          true,  true,
                              kUsualPoints,              {true, false, 1, false}, true};
// The UI frame is a pen with two keys on a frame: 14 soft keys, no sizes, a speed switch.
constexpr StyleTraits kUi = {Family::kTouch,    "UI",   "ZynBoardWorkUI",   CK::kPoints, 8,      kSkip,
                             14,          false,       true,        false,          false, false,
                             {{4, 9, 0, 0}, 9},         {false, false, 0, true}, false};
constexpr StyleTraits kLt = {Family::kCamera,   "LT",   "ZynBoardWorkLT",   CK::kAtf,    24,     kSkip,
                             kKeys,       false,       true,        false,          true,  true,
                             {{9, 20, 0, 0}, 9},        kNoFrameSetup, false};

// ET boards are ETPD boards with 12-bit positions and their own status codes.
constexpr StyleTraits Relabelled(StyleTraits traits, const char* label) {
  traits.label = label;
  return traits;
}
constexpr StyleTraits kEt = Relabelled(kEtpd, "ET");

#define STYLE_ROW(code, link, Class, traits, raw, fixed) {traits, code, link, #Class, raw, fixed},
#define NO_CLASS(code, link) {kOther, code, link, nullptr, kNone, kEncodable},
constexpr StyleRow kRows[] = {
#include "StyleRows.inc"
};
#undef STYLE_ROW
#undef NO_CLASS

constexpr bool CodesInOrder() {
  int index = 0;
  for (const StyleRow& row : kRows)
    if (row.code != index++) return false;
  return index == kStyleCount;
}
static_assert(CodesInOrder(), "StyleRows.inc holds one row per code 0..20, in code order");

bool Same(const char* a, const char* b) { return a && b && std::string(a) == b; }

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
  const StyleRow* first = nullptr;
  for (const StyleRow& row : kRows) {
    if (!row.workClass || !Same(row.section, section.c_str())) continue;
    if (Same(row.workClass, ownClass.c_str())) return &row;
    if (!first) first = &row;
  }
  return first;
}

const StyleTraits& SectionTraits(const std::string& section) {
  const StyleRow* row = SectionRow(section);
  return row ? *row : kOther;
}

const char* CameraSection() {
  for (const StyleRow& row : kRows)
    if (row.workClass && row.family == Family::kCamera) return row.section;
  return nullptr;
}

}  // namespace styles
