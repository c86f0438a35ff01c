// Writing a drawn canvas to a picture file through the toolkit's image classes (PNG with alpha,
// BMP composed over a background, XPM with a transparent colour).
#pragma once

#include <string>

#include "Raster.h"

class wxImage;

namespace art {

enum class ArtFormat { Bmp, Png, Xpm };

// RGB composed over `background`; with alpha when withAlpha.
wxImage ToImage(const CRaster& raster, Rgb background, bool withAlpha);

// Creates the parent folders and writes the picture; false on any failure. Pixels less than half
// covered become transparent in XPM; BMP has no transparency, they show `background`.
bool SavePicture(const CRaster& raster, const std::string& path, ArtFormat format, Rgb background);

}  // namespace art
