#include "StyleTable.h"

namespace styles {
namespace {

struct StyleRow {
  const char* name;
  const char* workClass;  // nullptr: no work thread
  const char* styleName;
};

const StyleRow kRows[kStyleCount] = {
    {"StyleET", "CZynBoardWorkET", "ZynBoardWorkETPD"},
    {"StyleETD", "CZynBoardWorkETPD", "ZynBoardWorkETPD"},
    {"StylePS", "CZynBoardWorkPS", "ZynBoardWorkPS"},
    {"StylePSG", nullptr, nullptr},
    {"StylePSD", "CZynBoardWorkPSD", "ZynBoardWorkPSD"},
    {"StylePSDG", nullptr, nullptr},
    {"StyleIR", nullptr, nullptr},
    {"StyleIRG", "CZynBoardWorkIR", "ZynBoardWorkIR"},
    {"StyleIRD", nullptr, nullptr},
    {"StyleIRDG", nullptr, nullptr},
    {"StyleIRXG", "CZynBoardWorkIRX", "ZynBoardWorkIRX"},
    {"StyleIRXDG", "CZynBoardWorkIRX", "ZynBoardWorkIRX"},
    {"StyleIRQ", nullptr, nullptr},
    {"StyleUI", "CZynBoardWorkUI", "ZynBoardWorkUI"},
    {"StyleLT", "CZynBoardWorkLT", "ZynBoardWorkLT"},
    {"StyleLTFD", "CZynBoardWorkLT", "ZynBoardWorkLT"},
    {"StyleLTTD", nullptr, nullptr},
    {"StyleDVT", "CZynBoardWorkDVT", "ZynBoardWorkDVT"},
    {"StyleOI", nullptr, nullptr},
    {"StyleETP", "CZynBoardWorkETPD", "ZynBoardWorkETPD"},
    {"StyleETPD", "CZynBoardWorkETPD", "ZynBoardWorkETPD"},
};

const StyleRow* Row(int code) { return (code >= 0 && code < kStyleCount) ? &kRows[code] : nullptr; }

}  // namespace

const char* StyleCodeName(int code) {
  const StyleRow* row = Row(code);
  return row ? row->name : nullptr;
}

const char* WorkClassName(int code) {
  const StyleRow* row = Row(code);
  return row ? row->workClass : nullptr;
}

const char* WorkStyleName(int code) {
  const StyleRow* row = Row(code);
  return row ? row->styleName : nullptr;
}

}  // namespace styles
