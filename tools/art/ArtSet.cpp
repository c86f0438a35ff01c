/*
 * Builds one list that pairs each output path, format and size with a function that draws the
 * picture. Nothing is drawn while the list is made; WriteAllArt calls each function in turn and
 * hands the canvas to SavePicture. Tile pictures all go through DrawTile, which layers border,
 * fill, glyph and, for state 3, a badge.
 */
#include "ArtSet.h"

#include "IconGlyphs.h"
#include "OrientArt.h"
#include "OrientLayout.h"
#include "Palette.h"

namespace art {

namespace {

using namespace palette;

struct TileStyle {
  Rgb fill, border, ink;
  double borderWidth;
};

// A border width of 0, as in the default case, makes DrawTile paint a single rectangle without a
// border.
TileStyle StyleOf(int state) {
  switch (state) {
    case 1: return {kGrey, kGreyBorder, kGreyInk, 1.0};
    case 2: return {kBlue, kBlueDark, kWhite, 1.6};
    case 3: return {kPale, kPaleBorder, kPaleInk, 1.0};
    default: return {kBlue, kBlue, kWhite, 0.0};
  }
}

// The white disc is 1.2 wider in radius than the blue one, which leaves a rim between badge and
// tile.
void DrawCheckBadge(CRaster& r, double cx, double cy) {
  r.Fill(Circle(cx, cy, 6.2), kWhite);
  r.Fill(Circle(cx, cy, 5.0), kBlue);
  r.Fill(Polyline({{cx - 2.4, cy + 0.1}, {cx - 0.6, cy + 1.9}, {cx + 2.6, cy - 1.7}}, 0.85), kWhite);
}

}  // namespace

CRaster DrawTile(const std::string& glyph, int size, int state) {
  CRaster r(size, size);
  r.Clear(kWhite, 0.0);
  const TileStyle style = StyleOf(state);
  const double inset = state == 0 ? 1.0 : 0.5;
  const double lo = inset, hi = size - inset;
  const double radius = size * 0.2;
  if (style.borderWidth > 0) {
    r.Fill(RoundRect(lo, lo, hi, hi, radius), style.border);
    // The border is what stays visible around a smaller fill. At size 35 in state 2 the outer
    // radius is 7 and the inner 5.4, so the corners stay concentric and the border keeps its 1.6
    // width.
    const double b = style.borderWidth;
    r.Fill(RoundRect(lo + b, lo + b, hi - b, hi - b, radius - b), style.fill);
  } else {
    r.Fill(RoundRect(lo, lo, hi, hi, radius), style.fill);
  }
  // The glyph fills about 80 % of the tile, centred.
  const double glyphSize = size * 0.8;
  // Size 35 gives a 28 pixel glyph: scale 0.875, offset 3.5 on both axes.
  const GlyphPlace place{glyphSize / 32.0, (size - glyphSize) / 2, (size - glyphSize) / 2};
  DrawGlyph(r, glyph, place, {style.ink, style.fill});
  if (state == 3) DrawCheckBadge(r, size - 7.0, 7.0);
  return r;
}

namespace {

ArtFile Tile(const std::string& path, ArtFormat format, const std::string& glyph, int size, int state) {
  // Captured by value, because the list outlives the arguments of this call.
  return {path, format, size, size, [=] { return DrawTile(glyph, size, state); }};
}

std::vector<ArtFile> MakeList() {
  std::vector<ArtFile> list;
  const std::pair<const char*, const char*> pensetFiles[] = {
      {"New page", "NewPage"}, {"Save", "Save"}, {"Pre page", "PrePage"}, {"Next page", "NextPage"},
      {"Mouse", "Mouse"},      {"Pen", "Pen"},   {"Eraser", "Eraser"}};
  for (const auto& [file, glyph] : pensetFiles)
    list.push_back(Tile(std::string("Res/penset_res/") + file + ".bmp", ArtFormat::Bmp, glyph, 32, 0));

  const char* sidekeyNames[] = {"NewPage", "Save",   "PrePage",     "NextPage",    "Mouse",
                                "BlackPen", "RedPen", "BluePen",     "GreenPen",    "Eraser",
                                "UserDefine2", "UserDefine1", "Orient", "Start"};
  // Each name is both the glyph key and the start of the file name, so "Save" gives Save1.bmp to
  // Save3.bmp.
  for (const char* name : sidekeyNames) {
    for (int state = 1; state <= 3; ++state)
      list.push_back(Tile(std::string("Res/sidekey_res/") + name + std::to_string(state) + ".bmp",
                          ArtFormat::Bmp, name, 35, state));
  }
  // The tools' window icons are their menu icons (packaging/icons) at 32 or 48 pixels.
  list.push_back(Tile("Res/Sidekey.ico", ArtFormat::Xpm, "SoftKeys", 32, 0));
  list.push_back(Tile("Res/ETPanSet.png", ArtFormat::Png, "PenButtons", 48, 0));
  list.push_back(Tile("Res/Orient.png", ArtFormat::Png, "Orient", 32, 0));

  const std::string orientRes = "Res/orient_res/";
  for (const orient::PointChoice& c : orient::AllChoices())
    list.push_back({orientRes + c.preview, ArtFormat::Bmp, 120, 90, [p = c.points] { return DrawPreview(p); }});
  const std::pair<orient::Mark, Rgb> marks[] = {
      {orient::Mark::Red, kRed}, {orient::Mark::Grey, kGreyInk}, {orient::Mark::Green, kGreen}};
  // The lambda's ink = ink makes a copy of its own, since C++17 does not let a lambda capture a
  // structured binding by name.
  for (const auto& [mark, ink] : marks)
    list.push_back({orientRes + orient::MarkFile(mark), ArtFormat::Bmp, orient::kMarkSize,
                    orient::kMarkSize, [ink = ink] { return DrawMark(ink); }});
  list.push_back({"Res/Logo.bmp", ArtFormat::Bmp, 468, 66, DrawLogo});
  return list;
}

}  // namespace

const std::vector<ArtFile>& AllArt() {
  static const std::vector<ArtFile> list = MakeList();
  return list;
}

int WriteAllArt(const std::string& root) {
  int failed = 0;
  for (const ArtFile& art : AllArt()) {
    // A failure is counted and the loop goes on, so one bad picture does not stop the rest.
    if (!SavePicture(art.draw(), root + "/" + art.path, art.format, kWhite)) ++failed;
  }
  return failed;
}

}  // namespace art
