// The pictures of penset-tool and sidekey-tool: names, sizes, formats and how each is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

enum class ArtFormat { Bmp, Png, Xpm };

struct ArtFile {
  std::string path;   // relative to the install folder, e.g. "Res/penset_res/Save.bmp"
  std::string glyph;  // glyph name (IconGlyphs.h)
  int size;           // square, in pixels
  ArtFormat format;
  int state;          // 0: tool picture (blue tile); 1 to come, 2 touch now, 3 taken (side keys)
};

// Every picture, in a fixed order.
const std::vector<ArtFile>& AllArt();

// The bytes of one picture file.
std::vector<uint8_t> RenderArt(const ArtFile& art);

// Writes every picture below root (the install folder); returns the number that failed.
int WriteAllArt(const std::string& root);

}  // namespace art
