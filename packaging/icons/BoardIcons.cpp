// board-icons: draws the menu icons of the tools as hicolor theme PNGs: the tiles of the
// tools' own window icons, larger.
// Usage: board-icons OUT_DIR   (writes OUT_DIR/<size>x<size>/apps/<name>.png)
#include <wx/init.h>

#include <cstdio>
#include <string>

#include "ArtSet.h"
#include "ImageFiles.h"
#include "Palette.h"

namespace {

struct MenuIcon {
  const char* name;   // icon name used by the desktop entry
  const char* glyph;  // glyph of the tool's picture
};

const MenuIcon kIcons[] = {
    {"board-driver-orient", "Orient"},
    {"board-driver-penset", "PenButtons"},
    {"board-driver-sidekey", "SoftKeys"},
    {"board-driver-frame-setup", "Mouse"},
    {"board-driver-camera-view", "Start"},
    {"board-driver-board-ctl", "Pen"},
};
const int kSizes[] = {48, 64, 128};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  wxInitializer init;
  if (!init.IsOk()) return 1;
  int failed = 0;
  for (const MenuIcon& icon : kIcons) {
    for (int size : kSizes) {
      const std::string dim = std::to_string(size) + "x" + std::to_string(size);
      const std::string path = std::string(argv[1]) + "/" + dim + "/apps/" + icon.name + ".png";
      if (!art::SavePicture(art::DrawTile(icon.glyph, size, 0), path, art::ArtFormat::Png,
                            art::palette::kWhite)) {
        std::fprintf(stderr, "board-icons: cannot write %s\n", path.c_str());
        ++failed;
      }
    }
  }
  return failed == 0 ? 0 : 1;
}
