#include "OrientArt.h"

#include <cstring>

#include "IconGlyphs.h"
#include "OrientLayout.h"
#include "Palette.h"

namespace art {

namespace {

using namespace palette;

// The "Orient" glyph centred on (cx, cy), `size` pixels across.
void Target(CRaster& r, double cx, double cy, double size, Rgb ink, Rgb background) {
  const double scale = size / 32.0;
  DrawGlyph(r, "Orient", {scale, cx - 16 * scale, cy - 16 * scale}, {ink, background});
}

// 5 x 7 letters for the logo, one string per row ('1' = ink).
struct Letter {
  char ch;
  const char* rows[7];
};
const Letter kLetters[] = {
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'B', {"11110", "10001", "10001", "11110", "10001", "10001", "11110"}},
    {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
};

void Lettering(CRaster& r, double x, double y, double cell, const char* text, Rgb ink) {
  for (; *text; ++text, x += 6 * cell) {
    for (const Letter& l : kLetters) {
      if (l.ch != *text) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (l.rows[row][col] == '1') {
            const double x0 = x + col * cell, y0 = y + row * cell;
            r.Fill(RoundRect(x0, y0, x0 + cell, y0 + cell, 0), ink);
          }
    }
  }
}

}  // namespace

CRaster DrawMark(Rgb ink) {
  CRaster r(orient::kMarkSize, orient::kMarkSize);
  r.Clear(kWhite, 1.0);
  Target(r, orient::kMarkSize / 2.0, orient::kMarkSize / 2.0, orient::kMarkSize, ink, kWhite);
  return r;
}

CRaster DrawPreview(int points) {
  const int w = 120, h = 90;
  CRaster r(w, h);
  r.Clear(kGrey, 1.0);
  r.Fill(RoundRect(4, 4, w - 4, h - 4, 3), kBlueDark);  // the screen's frame
  r.Fill(RoundRect(6, 6, w - 6, h - 6, 1.5), kWhite);   // the screen
  // The layout on a screen drawn inside the frame, with room for the targets at its edges.
  const auto centres = orient::TargetCentres(points, w - 28, h - 28);
  for (std::size_t i = 0; i < centres.size(); ++i)
    Target(r, 14 + centres[i].x, 14 + centres[i].y, 12, i == 0 ? kRed : kGreyInk, kWhite);
  return r;
}

CRaster DrawLogo() {
  const int w = 468, h = 66;
  CRaster r(w, h);
  r.Clear(kBlueDark, 1.0);
  // A band that lightens to the right: the tile blue over the dark blue, more and more opaque.
  for (int x = 0; x < w; ++x)
    r.Fill(RoundRect(x, 0, x + 1, h, 0), kBlue, static_cast<double>(x) / (w - 1));
  r.Fill(Circle(40, 33, 24), kWhite);
  Target(r, 40, 33, 44, kBlue, kWhite);
  Lettering(r, 84, 15.5, 5, "BOARD DRIVER", kWhite);
  return r;
}

}  // namespace art
