// The calibration tool's pictures: target marks, layout previews and the About logo, drawn with
// the same glyphs and palette as the other pictures.
#pragma once

#include "Raster.h"

namespace art {

// A target (the "Orient" glyph) in `ink` on white, which the tool makes transparent.
CRaster DrawMark(Rgb ink);
// A screen with the targets of a calibration with `points` points; the first one red.
CRaster DrawPreview(int points);
// The About dialog's banner: the target on a blue band and the lettering "BOARD DRIVER".
CRaster DrawLogo();

}  // namespace art
