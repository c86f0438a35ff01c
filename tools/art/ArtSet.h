// Every picture the driver ships: names, sizes, formats and how each is drawn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "Raster.h"

namespace art {

struct ArtFile {
  std::string path;  // relative to the install folder, e.g. "Res/penset_res/Save.bmp"
  ArtFormat format;
  int width;
  int height;
  std::function<CRaster()> draw;
};

// A glyph on a rounded tile, the look of every tool picture and menu icon. State 0: tool picture
// (blue tile); 1 to come, 2 touch now, 3 taken (side keys).
CRaster DrawTile(const std::string& glyph, int size, int state);

// Every picture, in a fixed order.
const std::vector<ArtFile>& AllArt();

// Writes every picture below root (the install folder); returns the number that failed.
int WriteAllArt(const std::string& root);

}  // namespace art
