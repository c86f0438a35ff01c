/*
 * Turns a canvas into a toolkit image and saves it in the requested format. PNG keeps the canvas
 * colours with a separate alpha channel, while the other formats are composed over the background
 * first; XPM then gets its mask.
 */
#include "ImageFiles.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

namespace art {

namespace {

void AddHandlers() {
  // Initialising the static registers the handlers on the first call only.
  static const bool added = [] {
    wxInitAllImageHandlers();
    return true;
  }();
  (void)added;
}

wxBitmapType TypeOf(ArtFormat format) {
  switch (format) {
    case ArtFormat::Bmp: return wxBITMAP_TYPE_BMP;
    case ArtFormat::Png: return wxBITMAP_TYPE_PNG;
    case ArtFormat::Xpm: return wxBITMAP_TYPE_XPM;
  }
  return wxBITMAP_TYPE_INVALID;
}

// Pixels less than half covered take a colour the picture does not use, named as the mask.
void MaskThinPixels(wxImage& image, const CRaster& raster) {
  unsigned char r = 0, g = 0, b = 0;
  // The search must precede the overwriting below, so that the mask colour differs from those of
  // the pixels that stay visible.
  image.FindFirstUnusedColour(&r, &g, &b, 1, 1, 1);
  for (int y = 0; y < raster.Height(); ++y)
    for (int x = 0; x < raster.Width(); ++x)
      if (raster.Alpha(x, y) < 0.5) image.SetRGB(x, y, r, g, b);
  image.SetMaskColour(r, g, b);
}

}  // namespace

wxImage ToImage(const CRaster& raster, Rgb background, bool withAlpha) {
  wxImage image(raster.Width(), raster.Height(), false);
  if (withAlpha) image.InitAlpha();
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      const Rgb c = withAlpha ? raster.Pixel(x, y) : raster.PixelOver(x, y, background);
      image.SetRGB(x, y, c.r, c.g, c.b);
      // Adding 0.5 rounds to nearest: half coverage becomes 128.
      if (withAlpha)
        image.SetAlpha(x, y, static_cast<unsigned char>(raster.Alpha(x, y) * 255 + 0.5));
    }
  }
  return image;
}

bool SavePicture(const CRaster& raster, const std::string& path, ArtFormat format, Rgb background) {
  AddHandlers();
  wxImage image = ToImage(raster, background, format == ArtFormat::Png);
  if (format == ArtFormat::Xpm) MaskThinPixels(image, raster);
  const wxFileName name(wxString::FromUTF8(path));
  if (!name.GetPath().empty() && !wxFileName::Mkdir(name.GetPath(), 0755, wxPATH_MKDIR_FULL))
    return false;
  // Created after Mkdir, so it silences the toolkit's messages from SaveFile but not those about
  // folders.
  wxLogNull quiet;  // the caller reports the failure
  return image.SaveFile(name.GetFullPath(), TypeOf(format));
}

}  // namespace art
