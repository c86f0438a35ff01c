// Geometry of the calibration conversion, free of state: the mapping inside one cell, the pixel
// rounding, the cell search over a grid by containment and distance, and a least-squares affine
// fit used where a cell gives no mapping.
#pragma once

#include "ConfigXML.h"

namespace cellgeom {

// One corner of a cell: its board position and its target's screen position.
struct Corner {
  double bx = 0;
  double by = 0;
  double sx = 0;
  double sy = 0;
};

struct Cell {
  Corner tl, bl, tr, br;
};

// Board edges narrower than this (in board units) cannot carry a mapping.
constexpr double kMinEdgeWidth = 1e-3;

// Interpolates along the top and bottom edges and between them. False, outputs untouched, when
// the cell is degenerate at this point (an edge without board width, crossing edges) or the
// result is not finite.
bool MapInCell(const Cell& cell, double x, double y, double& sx, double& sy);

// Integer part toward zero, plus one when the dropped fraction exceeds 0.5.
int RoundPixel(double v);

// Limits v to [lo, hi] (NaN gives lo).
double Clamp(double v, double lo, double hi);

// The top-left grid index (column * rows + row) of the first cell, in column-major cell order,
// that contains (x, y) on its border or inside; otherwise of the cell nearest to it.
int LocateCell(const RealPair* points, int cols, int rows, double x, double y);

// Screen = a*x + b*y + c per axis.
struct Affine {
  double ax = 0, bx = 0, cx = 0;
  double ay = 0, by = 0, cy = 0;
  bool valid = false;
};

// Least-squares fit of screen positions to board positions; invalid when the board points are
// (nearly) collinear or fewer than three.
Affine FitAffine(const RealPair* board, const RealPair* screen, int count);

}  // namespace cellgeom
