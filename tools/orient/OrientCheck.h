// The check after a calibration: a few targets between the calibration points, where the pen
// works as a mouse again, and how far its clicks landed from them.
#pragma once

#include <vector>

#include "OrientLayout.h"

namespace orient {

// The centres of the grid's cells (for a single cell, the centres of its quarters), in the
// area's pixels: where the converted position depends most on the fit of the new calibration.
std::vector<Centre> CheckCentres(int points, int areaWidth, int areaHeight);

struct CheckResult {
  double average = 0;  // pixels
  double worst = 0;
  bool large = false;  // worth a second run: "Redo" comes first
};

// Distances between each check target and the click taken for it.
CheckResult Evaluate(const std::vector<Centre>& targets, const std::vector<Centre>& clicks,
                     int areaHeight);

// A worst error above this share of the area's height (22 px on a 1080-line screen: about where a
// line drawn on the board visibly leaves the pen tip) counts as large.
constexpr double kLargeErrorShare = 0.02;

}  // namespace orient

namespace orient {

// Where the target screen writes during the check: between the two rows of check targets
// nearest the middle of the area (the calibration targets are hidden then).
TextBand CheckBandFor(int points, int areaWidth, int areaHeight);

}  // namespace orient
