// Whether a touched point can belong to the current calibration target, given the targets
// already taken. A touch that cannot (the previous target touched again, a neighbouring target,
// a stray touch elsewhere) is not taken, and the user is asked to touch the target again.
//
// Targets lie on a grid of evenly spaced columns and rows, taken column by column (index =
// column x rows + row). Over a few grid cells a board is close to an affine image of the
// screen, so the board point of target (c, r) is O + c U + r V: U the board step from one column
// to the next, V from one row to the next. These steps are measured from the points already
// taken; the board's orientation (mirrored, or turned) is never assumed.
//
// The rule knows nothing about a board but the points taken in this run: never an assumed range,
// which real boards (a frame of any size, a digitiser of any resolution) would break.
//
// - The first two targets are always taken: nothing is measured before them.
// - Both steps known: the point must lie within kTolerance of a step of where the neighbouring
//   targets put it (measured in steps along U and V, so the axes may have different units). Any
//   other target is at least one whole step away, so a point that passes is nearer to this
//   target than to any other.
// - Down the first column: within kTolerance of a row step of one step below the target above.
// - Only the row step known (first target of the second column): the point must lie in the row
//   of the first target (within kTolerance of a row step) and off the first column by at least
//   kMinStep of a row step, so the first target touched again is not taken for it.
#pragma once

#include "ConfigXML.h"

namespace targetcheck {

constexpr double kTolerance = 0.4;
constexpr double kMinStep = 0.25;

// taken: the board points of targets 0 .. index - 1; point: the candidate for target index.
bool Plausible(int cols, int rows, const RealPair* taken, int index, const RealPair& point);

// How near two touches of one target lie, for a run that has taken targets 0 .. index - 1:
// kTolerance of the shortest step measured so far; 0 before a step is known.
double SamePlace(int rows, const RealPair* taken, int index);

}  // namespace targetcheck
