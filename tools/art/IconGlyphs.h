// The glyphs of the tool pictures, drawn in a 32 x 32 design grid and scaled onto a canvas.
#pragma once

#include <string>
#include <vector>

#include "Raster.h"

namespace art {

struct GlyphColours {
  Rgb ink;         // the glyph itself
  Rgb background;  // the tile behind it, used to cut details out of the glyph
};

// Where the 32 x 32 design grid lands on the canvas.
struct GlyphPlace {
  double scale = 1.0;
  double x = 0;
  double y = 0;
};

// Glyph names: NewPage, Save, PrePage, NextPage, Mouse, Pen, BlackPen, RedPen, BluePen,
// GreenPen, Eraser, UserDefine1, UserDefine2, Orient, Start, PenButtons, SoftKeys.
// False for an unknown name (nothing drawn).
bool DrawGlyph(CRaster& raster, const std::string& name, const GlyphPlace& place,
               const GlyphColours& colours);
const std::vector<std::string>& GlyphNames();

}  // namespace art
