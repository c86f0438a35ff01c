/*
 * Checks the generated pictures by writing the full set to a temporary directory and loading the
 * files back through wxWidgets. The toolkit is started once for the suite, while SetUp writes the
 * pictures again for every test. The tests then compare sizes, formats, transparency and sample
 * pixels, and look for the file names the tools use.
 */
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ArtSet.h"
#include "TempDir.h"

namespace {

// A file that cannot be opened gives an empty vector, so the callers that look at leading bytes
// first assert that the picture loaded.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

wxBitmapType TypeOf(art::ArtFormat f) {
  switch (f) {
    case art::ArtFormat::Bmp: return wxBITMAP_TYPE_BMP;
    case art::ArtFormat::Png: return wxBITMAP_TYPE_PNG;
    case art::ArtFormat::Xpm: return wxBITMAP_TYPE_XPM;
  }
  // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
  // when a new format is not handled.
  return wxBITMAP_TYPE_INVALID;
}

struct Rgb {
  int r, g, b;
};
Rgb At(const wxImage& img, int x, int y) { return {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)}; }

class ArtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must exist before the handlers are registered and stay alive until the last test has run.
    // The handlers are needed for PNG and XPM, which wxImage does not read without them.
    s_Init = new wxInitializer;
    wxInitAllImageHandlers();
  }
  static void TearDownTestSuite() { delete s_Init; }
  // A fatal failure here makes the test framework skip the test body, so no test runs on an
  // incomplete set.
  void SetUp() override { ASSERT_EQ(art::WriteAllArt(m_Dir.Path()), 0); }
  // Loaded the way the tools load it: by the toolkit, with the type they name.
  wxImage Load(const std::string& rel, wxBitmapType type) {
    wxImage img;
    // The result is not checked here: a failed load leaves img invalid, and the tests ask IsOk.
    img.LoadFile(wxString::FromUTF8(m_Dir.File(rel)), type);
    return img;
  }
  TempDir m_Dir;
  static wxInitializer* s_Init;
};
wxInitializer* ArtTest::s_Init = nullptr;

TEST_F(ArtTest, EveryPictureLoadsWithItsSizeInItsFormat) {
  for (const art::ArtFile& a : art::AllArt()) {
    // Adds the picture's path to any failure below, which would otherwise not tell which round of
    // the loop it came from.
    SCOPED_TRACE(a.path);
    const wxImage img = Load(a.path, TypeOf(a.format));
    ASSERT_TRUE(img.IsOk());
    EXPECT_EQ(img.GetWidth(), a.width);
    EXPECT_EQ(img.GetHeight(), a.height);
    const std::vector<uint8_t> bytes = ReadBytes(m_Dir.File(a.path));
    switch (a.format) {
      case art::ArtFormat::Bmp:
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM");
        break;
      case art::ArtFormat::Png:
        // The PNG signature has a non-text byte before its letters, hence the offset of 1.
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
        ASSERT_TRUE(img.HasAlpha());
        EXPECT_EQ(img.GetAlpha(0, 0), 0) << "corners are transparent";
        EXPECT_EQ(img.GetAlpha(a.width / 2, a.height / 2), 255);
        break;
      case art::ArtFormat::Xpm:
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 9), "/* XPM */");
        // XPM has no graded alpha, so its transparency arrives as a mask colour and is tested
        // through HasMask and IsTransparent.
        ASSERT_TRUE(img.HasMask()) << "corners should be transparent";
        EXPECT_TRUE(img.IsTransparent(0, 0));
        EXPECT_FALSE(img.IsTransparent(a.width / 2, a.height / 2));
        break;
    }
  }
}

TEST_F(ArtTest, TheToolsFindEveryFileTheyLoad) {
  // The names are spelled out rather than taken from AllArt, so a picture renamed or dropped there
  // fails here.
  const char* penset[] = {"New page", "Save", "Pre page", "Next page", "Mouse", "Pen", "Eraser"};
  for (const char* name : penset)
    EXPECT_TRUE(Load(std::string("Res/penset_res/") + name + ".bmp", wxBITMAP_TYPE_BMP).IsOk()) << name;
  const char* sidekey[] = {"NewPage",  "Save",    "PrePage", "NextPage",    "Mouse",
                           "BlackPen", "RedPen",  "BluePen", "GreenPen",    "Eraser",
                           "UserDefine2", "UserDefine1", "Orient", "Start"};
  for (const char* name : sidekey)
    for (int state = 1; state <= 3; ++state)
      EXPECT_TRUE(Load(std::string("Res/sidekey_res/") + name + std::to_string(state) + ".bmp",
                       wxBITMAP_TYPE_BMP).IsOk())
          << name << state;
  const char* orient[] = {"S4.bmp", "S9.bmp", "S12.bmp", "S20.bmp", "Red.bmp", "Grey.bmp", "Green.bmp"};
  for (const char* name : orient)
    EXPECT_TRUE(Load(std::string("Res/orient_res/") + name, wxBITMAP_TYPE_BMP).IsOk()) << name;
  // The content is XPM in spite of the .ico name, so the type has to be given explicitly.
  EXPECT_TRUE(Load("Res/Sidekey.ico", wxBITMAP_TYPE_XPM).IsOk());
  EXPECT_TRUE(Load("Res/ETPanSet.png", wxBITMAP_TYPE_PNG).IsOk());
  EXPECT_TRUE(Load("Res/Orient.png", wxBITMAP_TYPE_PNG).IsOk());
  EXPECT_TRUE(Load("Res/Logo.bmp", wxBITMAP_TYPE_BMP).IsOk());
}

TEST_F(ArtTest, SideKeyStatesAreTellApartByTheirTile) {
  // Near the left edge, inside the tile and clear of the glyph: grey, strong blue, pale blue.
  const Rgb s1 = At(Load("Res/sidekey_res/Save1.bmp", wxBITMAP_TYPE_BMP), 3, 17);
  const Rgb s2 = At(Load("Res/sidekey_res/Save2.bmp", wxBITMAP_TYPE_BMP), 3, 17);
  const Rgb s3 = At(Load("Res/sidekey_res/Save3.bmp", wxBITMAP_TYPE_BMP), 3, 17);
  EXPECT_LT(std::abs(s1.b - s1.r), 20) << "state 1 is grey";
  EXPECT_GT(s2.b - s2.r, 100) << "state 2 is a strong blue";
  EXPECT_GT(s3.b - s3.r, 15) << "state 3 is a pale blue";
  // Both blue tiles have more blue than red; the much higher red level is what makes state 3 the
  // pale one.
  EXPECT_GT(s3.r, s2.r + 80);
  // Outside the rounded corner the picture is white, like the panel behind it.
  const Rgb corner = At(Load("Res/sidekey_res/Save2.bmp", wxBITMAP_TYPE_BMP), 0, 0);
  // The sum reaches 765 only when all three channels are 255, so one comparison proves pure white.
  EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
}

TEST_F(ArtTest, CalibrationMarksAreCentredTargetsOnWhite) {
  // The tool masks pure white and places the mark by its centre: the corners must be exactly
  // white and the centre dot must be the mark's colour.
  const struct {
    const char* file;
    bool redder, greener;
  } marks[] = {{"Red.bmp", true, false}, {"Green.bmp", false, true}, {"Grey.bmp", false, false}};
  for (const auto& m : marks) {
    SCOPED_TRACE(m.file);
    const wxImage img = Load(std::string("Res/orient_res/") + m.file, wxBITMAP_TYPE_BMP);
    ASSERT_TRUE(img.IsOk());
    const Rgb corner = At(img, 0, 0), centre = At(img, img.GetWidth() / 2, img.GetHeight() / 2);
    EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
    EXPECT_LT(centre.r + centre.g + centre.b, 3 * 200) << "the centre dot is inked";
    // Compared as booleans so that absence is tested too: the grey mark fails if red or green
    // leads the other by more than 60.
    EXPECT_EQ(centre.r > centre.g + 60, m.redder);
    EXPECT_EQ(centre.g > centre.r + 60, m.greener);
    // Symmetric about the centre, so the touch point is the target's middle.
    const int n = img.GetWidth();
    // Walks the middle row and compares each column with its mirror, 0 with n - 1 and so on. The
    // tolerance of 12 is for the sum of the three channels. The width also serves to find the row,
    // so the mark is taken to be square.
    for (int i = 0; i < n; ++i) {
      const Rgb a = At(img, i, n / 2), b = At(img, n - 1 - i, n / 2);
      EXPECT_NEAR(a.r + a.g + a.b, b.r + b.g + b.b, 12) << "column " << i;
    }
  }
}

TEST_F(ArtTest, DifferentPicturesGetDifferentContents) {
  std::set<std::vector<uint8_t>> seen;
  for (const art::ArtFile& a : art::AllArt())
    EXPECT_TRUE(seen.insert(ReadBytes(m_Dir.File(a.path))).second) << a.path;
}

}  // namespace
