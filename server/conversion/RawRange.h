// The raw coordinate range each board style reports, and default calibration records built from
// it. A board that has never been calibrated is mapped linearly from this range onto the screen.
#pragma once

#include <string>

#include "ConfigXML.h"
#include "StyleTable.h"

namespace rawrange {

// The range of a style name ("ZynBoardWorkETPD", ...) from the style table; 0..32767 on both axes
// for a section no class owns.
RawRange ForStyle(const std::string& styleName);
// Whether the protocol of the section's own class fixes that range (false for a section no class
// owns).
bool FixedForStyle(const std::string& styleName);

// True for the counts that form a complete target grid: 4, 9, 12, 20 and 25.
bool IsGridCount(int dotNum);

// Columns and rows of the target grid for a count; every count that is not a grid count gets 3x3.
void GridOf(int dotNum, int& cols, int& rows);

// Fraction of the screen (0..1) at which target column i of cols lies (same for rows).
double TargetFraction(int index, int count);

// The board points that the raw range puts under the targets of a grid of dotNum points, in
// column-major target order. False (out untouched) when dotNum is not a grid count.
bool DefaultBoardPoints(const RawRange& range, int dotNum, RealPair* out);

// Sets "dotNum" and dot0... of the style's "coordinate" key element to the default record.
// False when dotNum is not a grid count or the key element is missing. The caller saves.
bool WriteDefaultCoordinate(CConfigXML& config, const char* styleName, int dotNum);

}  // namespace rawrange
