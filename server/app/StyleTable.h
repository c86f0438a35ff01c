// Board style codes 0..20, the one table of what each code means: the name the local link sends,
// the work-thread class the factory makes, the configuration section of that class, the raw range
// its reports can carry (and whether the protocol fixes it), and the kind of conversion its
// calibration uses.
#pragma once

#include <string>

// The board units a style's decoding can yield.
struct RawRange {
  double xMin = 0;
  double xMax = 0;
  double yMin = 0;
  double yMax = 0;
};

namespace styles {

enum { kStyleCount = 21, kProvisionalFirst = 22, kProvisionalLast = 24 };

enum class ConversionKind {
  kPoints,  // calibration points, bilinear cells
  kAtf,     // per-cell projective transforms (camera boards)
};

struct StyleRow {
  const char* linkName;      // "StyleET" ... "StyleETPD"
  const char* workClass;     // the class CreateWork makes; nullptr: the code has no work thread
  const char* section;       // the class's m_StyleName and configuration section
  // What the class's decoding can yield for this code: the range the protocol fixes, or else
  // the whole range its report fields can encode. Never a guess at what a board uses.
  RawRange raw;
  // True when the protocol fixes the range (a digitiser's bit width, the camera's frame), so a
  // point outside it cannot come from this board. False for the encodable range of a field whose
  // real span is the board's own (a frame's size, a digitiser's resolution).
  bool rangeFixed;
  ConversionKind conversion;
};

// The row of a code 0..20, or nullptr.
const StyleRow* Row(int code);

// Every row, for walking the table.
const StyleRow* Rows(int& count);

// "StyleET" ... "StyleETPD" for 0..20; nullptr for every other code.
const char* StyleCodeName(int code);

// The work-thread class CreateWork makes for a code, or nullptr when it makes none.
const char* WorkClassName(int code);

// The configuration section (m_StyleName) of that class, or nullptr when the code has no class.
const char* WorkStyleName(int code);

// The row of the class that owns a configuration section (class "C" + section; else the first row
// naming the section), or nullptr for a section no row names. Codes sharing a section share its calibration record; this row says what
// an uncalibrated board of the section's own class reports.
const StyleRow* SectionRow(const std::string& section);

}  // namespace styles
