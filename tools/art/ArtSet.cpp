#include "ArtSet.h"

#include "IconGlyphs.h"
#include "ImageFiles.h"
#include "Raster.h"

namespace art {

namespace {

// Blue/grey palette shared by all pictures.
constexpr Rgb kWhite{0xff, 0xff, 0xff};
constexpr Rgb kBlue{0x2f, 0x6f, 0xd6};
constexpr Rgb kBlueDark{0x1f, 0x4f, 0xa8};
constexpr Rgb kPale{0xdc, 0xe8, 0xf8};
constexpr Rgb kPaleBorder{0x9d, 0xb8, 0xe0};
constexpr Rgb kPaleInk{0x2b, 0x5c, 0xab};
constexpr Rgb kGrey{0xe8, 0xeb, 0xef};
constexpr Rgb kGreyBorder{0xc3, 0xca, 0xd3};
constexpr Rgb kGreyInk{0x7c, 0x87, 0x96};

struct TileStyle {
  Rgb fill, border, ink;
  double borderWidth;
};

TileStyle StyleOf(int state) {
  switch (state) {
    case 1: return {kGrey, kGreyBorder, kGreyInk, 1.0};
    case 2: return {kBlue, kBlueDark, kWhite, 1.6};
    case 3: return {kPale, kPaleBorder, kPaleInk, 1.0};
    default: return {kBlue, kBlue, kWhite, 0.0};
  }
}

void DrawCheckBadge(CRaster& r, double cx, double cy) {
  r.Fill(Circle(cx, cy, 6.2), kWhite);
  r.Fill(Circle(cx, cy, 5.0), kBlue);
  r.Fill(Polyline({{cx - 2.4, cy + 0.1}, {cx - 0.6, cy + 1.9}, {cx + 2.6, cy - 1.7}}, 0.85), kWhite);
}

CRaster Draw(const ArtFile& art) {
  CRaster r(art.size, art.size);
  r.Clear(kWhite, 0.0);
  const TileStyle style = StyleOf(art.state);
  const double inset = art.state == 0 ? 1.0 : 0.5;
  const double lo = inset, hi = art.size - inset;
  const double radius = art.size * 0.2;
  if (style.borderWidth > 0) {
    r.Fill(RoundRect(lo, lo, hi, hi, radius), style.border);
    const double b = style.borderWidth;
    r.Fill(RoundRect(lo + b, lo + b, hi - b, hi - b, radius - b), style.fill);
  } else {
    r.Fill(RoundRect(lo, lo, hi, hi, radius), style.fill);
  }
  // The glyph fills about 80 % of the tile, centred.
  const double glyphSize = art.size * 0.8;
  const GlyphPlace place{glyphSize / 32.0, (art.size - glyphSize) / 2, (art.size - glyphSize) / 2};
  DrawGlyph(r, art.glyph, place, {style.ink, style.fill});
  if (art.state == 3) DrawCheckBadge(r, art.size - 7.0, 7.0);
  return r;
}

std::vector<ArtFile> MakeList() {
  std::vector<ArtFile> list;
  const std::pair<const char*, const char*> pensetFiles[] = {
      {"New page", "NewPage"}, {"Save", "Save"}, {"Pre page", "PrePage"}, {"Next page", "NextPage"},
      {"Mouse", "Mouse"},      {"Pen", "Pen"},   {"Eraser", "Eraser"}};
  for (const auto& [file, glyph] : pensetFiles)
    list.push_back({std::string("Res/penset_res/") + file + ".bmp", glyph, 32, ArtFormat::Bmp, 0});

  const char* sidekeyNames[] = {"NewPage", "Save",   "PrePage",     "NextPage",    "Mouse",
                                "BlackPen", "RedPen", "BluePen",     "GreenPen",    "Eraser",
                                "UserDefine2", "UserDefine1", "Orient", "Start"};
  for (const char* name : sidekeyNames) {
    for (int state = 1; state <= 3; ++state)
      list.push_back({std::string("Res/sidekey_res/") + name + std::to_string(state) + ".bmp", name, 35,
                      ArtFormat::Bmp, state});
  }
  list.push_back({"Res/Sidekey.ico", "SoftKeys", 32, ArtFormat::Xpm, 0});
  list.push_back({"Res/ETPanSet.png", "PenButtons", 48, ArtFormat::Png, 0});
  return list;
}

}  // namespace

const std::vector<ArtFile>& AllArt() {
  static const std::vector<ArtFile> list = MakeList();
  return list;
}

std::vector<uint8_t> RenderArt(const ArtFile& art) {
  const CRaster r = Draw(art);
  switch (art.format) {
    case ArtFormat::Bmp: return EncodeBmp(r, kWhite);
    case ArtFormat::Png: return EncodePng(r);
    case ArtFormat::Xpm: {
      const std::string text = EncodeXpm(r, "sidekey_icon");
      return std::vector<uint8_t>(text.begin(), text.end());
    }
  }
  return {};
}

int WriteAllArt(const std::string& root) {
  int failed = 0;
  for (const ArtFile& art : AllArt()) {
    if (!WriteFile(root + "/" + art.path, RenderArt(art))) ++failed;
  }
  return failed;
}

}  // namespace art
