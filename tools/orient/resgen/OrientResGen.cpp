// Draws the calibration tool's pictures into an install tree: the layout previews, the three
// target marks, the dialog icon and the About logo. Plain pixel drawing, no fonts, so it runs
// without a display at build time.
// Usage: orient_resgen ETP_DIR
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "OrientLayout.h"

namespace {

// Paints pictures pixel by pixel into wxImage buffers and saves them below the folder given on the
// command line. Shapes reach the image through Put, Target builds a calibration mark from rings
// and lines, and the functions that return a wxImage layer such shapes, later ones painting over
// earlier ones. main saves the results one after another and turns a failed write into exit code
// 1.
struct Rgb {
  unsigned char r, g, b;
};

const Rgb kWhite{255, 255, 255};
const Rgb kInk{40, 48, 60};
const Rgb kRed{214, 45, 45};
const Rgb kGrey{150, 154, 160};
const Rgb kGreen{46, 160, 80};
const Rgb kBlue{30, 90, 170};

// Drops pixels outside the picture, so the shape functions may overrun an edge without a check of
// their own.
void Put(wxImage& img, int x, int y, Rgb c) {
  if (x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight()) img.SetRGB(x, y, c.r, c.g, c.b);
}

void Fill(wxImage& img, int x0, int y0, int w, int h, Rgb c) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) Put(img, x, y, c);
}

// Pixels whose distance from (cx, cy) lies in [r0, r1].
void Ring(wxImage& img, double cx, double cy, double r0, double r1, Rgb c) {
  for (int y = static_cast<int>(cy - r1 - 1); y <= cy + r1 + 1; ++y)
    for (int x = static_cast<int>(cx - r1 - 1); x <= cx + r1 + 1; ++x) {
      // The distance is taken from the middle of the pixel, hence the 0.5. Both limits count as
      // inside, so r0 = 0 gives a filled disc.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d >= r0 && d <= r1) Put(img, x, y, c);
    }
}

// A target: ring, cross hairs and a centre dot.
void Target(wxImage& img, double cx, double cy, double r, Rgb c) {
  Ring(img, cx, cy, r - 2.2, r, c);
  Ring(img, cx, cy, 0, r * 0.35, c);
  const int icx = static_cast<int>(cx), icy = static_cast<int>(cy);
  // With r = 13.5 around 15, d runs from 6 to 14. The extra -1 mirrors the left and upper arms
  // about the centre: pixels 21 to 29 on one side, 0 to 8 on the other, which just fits a 30 pixel
  // mark.
  for (int d = static_cast<int>(r * 0.5); d <= r + 1; ++d) {
    Put(img, icx + d, icy, c);
    Put(img, icx - d - 1, icy, c);
    Put(img, icx, icy + d, c);
    Put(img, icx, icy - d - 1, c);
  }
}

bool Save(const wxImage& img, const std::string& path, wxBitmapType type) {
  // The result is not looked at: a folder that could not be made shows up as a failed SaveFile.
  wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
  if (img.SaveFile(path, type)) return true;
  std::fprintf(stderr, "orient_resgen: cannot write %s\n", path.c_str());
  return false;
}

wxImage Mark(Rgb c) {
  wxImage img(orient::kMarkSize, orient::kMarkSize);
  Fill(img, 0, 0, img.GetWidth(), img.GetHeight(), kWhite);  // white is drawn transparent
  Target(img, 15, 15, 13.5, c);
  return img;
}

wxImage Preview(int points) {
  const int w = 120, h = 90;
  wxImage img(w, h);
  Fill(img, 0, 0, w, h, Rgb{228, 231, 236});
  Fill(img, 4, 4, w - 8, h - 8, kInk);         // screen frame
  Fill(img, 6, 6, w - 12, h - 12, kWhite);     // screen
  // The layout on a screen drawn inside the frame, with room for the rings at its edges.
  const auto centres = orient::TargetCentres(points, w - 28, h - 28);
  // The offset 14 is half of the 28 taken off the size. A centre at 0 lands on pixel 14 and its
  // arms reach pixel 8, still inside the white area that starts at 6.
  for (std::size_t i = 0; i < centres.size(); ++i)
    Target(img, 14 + centres[i].x, 14 + centres[i].y, 4.5, i == 0 ? kRed : kGrey);
  return img;
}

wxImage Icon() {
  wxImage img(32, 32);
  img.InitAlpha();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) img.SetAlpha(x, y, 0);
  // Ring sets only the colour, so the same distance test is repeated for the alpha. The two must
  // stay in step: a wider alpha would show the black the image starts with, a narrower one would
  // hide part of the ring.
  auto opaque = [&](Rgb c, double r0, double r1) {
    Ring(img, 16, 16, r0, r1, c);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
        if (d >= r0 && d <= r1) img.SetAlpha(x, y, 255);
      }
  };
  opaque(kBlue, 11.5, 15);
  opaque(kWhite, 7.5, 11.5);
  opaque(kRed, 0, 7.5);
  return img;
}

// 5 x 7 glyphs for the logo's lettering.
struct Glyph {
  char ch;
  const char* rows[7];
};
const Glyph kFont[] = {
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'B', {"11110", "10001", "10001", "11110", "10001", "10001", "11110"}},
    {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
};

// A cell is 6 * scale wide, five columns and a gap. A character without a glyph, such as the space
// in the logo, draws nothing but still advances.
void Letters(wxImage& img, int x, int y, int scale, const char* text, Rgb c) {
  for (; *text; ++text, x += 6 * scale) {
    for (const Glyph& g : kFont) {
      if (g.ch != *text) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g.rows[row][col] == '1') Fill(img, x + col * scale, y + row * scale, scale, scale, c);
    }
  }
}

wxImage Logo() {
  const int w = 468, h = 66;
  wxImage img(w, h);
  for (int x = 0; x < w; ++x) {
    // Dividing by w - 1 makes t exactly 1 in the last column, so the colour runs from (20, 70,
    // 150) to (50, 130, 210).
    const double t = static_cast<double>(x) / (w - 1);
    const Rgb c{static_cast<unsigned char>(20 + 30 * t), static_cast<unsigned char>(70 + 60 * t),
                static_cast<unsigned char>(150 + 60 * t)};
    Fill(img, x, 0, 1, h, c);
  }
  Fill(img, 0, h - 3, w, 3, Rgb{230, 120, 40});
  Ring(img, 40, 31, 0, 22, kWhite);
  Target(img, 40, 31, 19, kBlue);
  Letters(img, 84, 13, 5, "BOARD DRIVER", kWhite);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orient_resgen ETP_DIR\n");
    return 2;
  }
  wxInitializer init;
  if (!init.IsOk()) return 1;
  wxInitAllImageHandlers();
  const std::string root = argv[1];
  const std::string res = root + "/Res/orient_res/";
  bool ok = true;
  // &= calls Save even after a failure, so one bad file does not keep the others from being
  // written.
  for (const orient::PointChoice& c : orient::AllChoices())
    ok &= Save(Preview(c.points), res + c.preview, wxBITMAP_TYPE_BMP);
  ok &= Save(Mark(kRed), res + orient::MarkFile(orient::Mark::Red), wxBITMAP_TYPE_BMP);
  ok &= Save(Mark(kGrey), res + orient::MarkFile(orient::Mark::Grey), wxBITMAP_TYPE_BMP);
  ok &= Save(Mark(kGreen), res + orient::MarkFile(orient::Mark::Green), wxBITMAP_TYPE_BMP);
  ok &= Save(Icon(), root + "/Res/Orient.png", wxBITMAP_TYPE_PNG);
  ok &= Save(Logo(), root + "/Res/Logo.bmp", wxBITMAP_TYPE_BMP);
  return ok ? 0 : 1;
}
