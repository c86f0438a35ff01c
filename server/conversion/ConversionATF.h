// The conversion of camera boards: every cell of the calibration grid gets its own projective
// transform (eight coefficients from its four corner correspondences), the cell of a point is
// found by a polygon test, and a point outside the board or the screen is reported as such.
//
// Update also derives the scan window: the calibrated area plus a margin, in tens of board
// units, that the camera's image processing searches. Owned and used by one work thread.
#pragma once

#include <cstdint>

#include "ConversionBase.h"

class CConversionATF : public CConversionBase {
 public:
  enum { kMaxCells = 20, kCoeffCount = 8 };
  // The camera board's coordinate space, in board units (tenths of a camera pixel).
  static constexpr int kBoardWidth = 3200;
  static constexpr int kBoardHeight = 2400;

  using CConversionBase::CConversionBase;
  ~CConversionATF() override;

  // Base update, the scan window from the stored points, the cell transforms, then the outer ring
  // of board points widened to the edges of the board's space.
  void Update() override;
  // The checked conversion's output, or (0, 0) when it is not valid.
  ScreenPoint Convert(double x, double y) const override;
  // True when the point lies in a cell with a usable transform and maps onto the screen. The
  // output is filled when the cell's transform gives a finite position on the cell's side of its
  // horizon, whether on the screen or not; otherwise it stays.
  bool ConvertChecked(double x, double y, ScreenPoint& out) const override;

  // x maximum, x minimum, y minimum, y maximum, in tens of board units.
  void GetScanWindow(int window[4]) const;
  // The window packed for the camera device: first = x start (high half) : x end (low half),
  // second = y end (high half) : y start (low half).
  void PackedScanWindow(uint64_t& first, uint64_t& second) const;
  // The same packing for any window (the whole frame during a calibration run).
  static void PackScanWindow(int xMin, int xMax, int yMin, int yMax, uint64_t& first,
                             uint64_t& second);

  // Index of the cell (in cell order) that contains the point, or -1.
  int FindCell(int x, int y) const;
  bool CellUsable(int cell) const { return cell >= 0 && cell < kMaxCells && m_CellOk[cell]; }
  const double* Coeffs(int cell) const { return m_Coeffs[cell < 0 ? 0 : cell % kMaxCells]; }

  // Solves the 8 x 8 system a * c = b by Gauss-Jordan elimination with full pivoting; b receives
  // the solution. False when a pivot vanishes (relative to the matrix's largest element) or the
  // solution is not finite.
  static bool SolveGaussJordan(double a[8][8], double b[8]);

 private:
  int CellCount() const { return (m_Cols - 1) * (m_Rows - 1); }
  // Top-left grid index of a cell: cell = column * (rows - 1) + row.
  int CellTopLeft(int cell) const;
  void ComputeScanWindow();
  void ComputeCell(int cell);
  void WidenOuterRing();
  // Substitutes the default record (the board's raw range under the targets) while the stored
  // points give no calibration, so that a new board works before it is calibrated.
  void UseDefaultPointsIfUncalibrated();

  // The points before widening: an Update that cannot read the file starts again from them.
  RealPair m_Measured[kMaxPoints];
  bool m_bWidened = false;
  double m_Coeffs[kMaxCells][kCoeffCount] = {};
  bool m_CellOk[kMaxCells] = {};
  // Sign of the transform's denominator over the cell: points on its other side lie beyond the
  // cell's horizon and have no place on the screen.
  double m_WSign[kMaxCells] = {};
};
