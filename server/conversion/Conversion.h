// The calibration-point conversion of every board style: the calibration grid is cut into
// quadrilateral cells, and a board point is interpolated inside the cell it falls in along the
// cell's top and bottom edges and between them.
#pragma once

#include "ConversionBase.h"

class CConversion : public CConversionBase {
 public:
  using CConversionBase::CConversionBase;

  ScreenPoint Convert(double x, double y) const override;

  // Top-left grid index of the cell that converts (x, y); -1 without a usable calibration.
  int FindCell(double x, double y) const;
};
