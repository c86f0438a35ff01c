// Writers for the picture formats the tools load: 24-bit BMP, RGBA PNG and XPM.
// Self-contained (no image library), so pictures can be made on a build machine without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Raster.h"

namespace art {

// BMP without alpha: the picture composed over the background colour.
std::vector<uint8_t> EncodeBmp(const CRaster& raster, Rgb background);
// PNG, 8-bit RGBA, uncompressed deflate blocks.
std::vector<uint8_t> EncodePng(const CRaster& raster);
// PNG from packed RGB pixels (row by row), fully opaque; used for screenshots.
std::vector<uint8_t> EncodePngRgb(int width, int height, const std::vector<uint8_t>& rgb);
// XPM text; pixels less than half covered become the transparent colour "None".
std::string EncodeXpm(const CRaster& raster, const std::string& name);

// Creates the parent folders and writes the bytes; false on any failure.
bool WriteFile(const std::string& path, const std::string& bytes);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace art
