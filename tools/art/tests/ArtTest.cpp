#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ArtSet.h"
#include "TempDir.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return (static_cast<uint32_t>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// Straight CRC-32 as PNG defines it, bit by bit (independent of the table-driven writer).
uint32_t Crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return ~c;
}

struct Bgr {
  int b, g, r;
};
Bgr BmpPixel(const std::vector<uint8_t>& bmp, int x, int y) {
  const int w = static_cast<int>(Le32(bmp, 18)), h = static_cast<int>(Le32(bmp, 22));
  const size_t stride = (w * 3 + 3) & ~3;
  const size_t at = Le32(bmp, 10) + (h - 1 - y) * stride + x * 3;
  return {bmp[at], bmp[at + 1], bmp[at + 2]};
}

class ArtTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(art::WriteAllArt(m_Dir.Path()), 0); }
  std::vector<uint8_t> Read(const std::string& rel) { return ReadBytes(m_Dir.File(rel)); }
  TempDir m_Dir;
};

TEST_F(ArtTest, EveryPictureIsWrittenWithItsSizeInItsFormat) {
  for (const art::ArtFile& a : art::AllArt()) {
    SCOPED_TRACE(a.path);
    const std::vector<uint8_t> bytes = Read(a.path);
    ASSERT_GT(bytes.size(), 32u);
    switch (a.format) {
      case art::ArtFormat::Bmp:
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(Le32(bytes, 2), bytes.size());
        EXPECT_EQ(Le32(bytes, 18), static_cast<uint32_t>(a.size));
        EXPECT_EQ(Le32(bytes, 22), static_cast<uint32_t>(a.size));
        EXPECT_EQ(bytes[28], 24);
        break;
      case art::ArtFormat::Png: {
        EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
        EXPECT_EQ(Be32(bytes, 16), static_cast<uint32_t>(a.size));
        EXPECT_EQ(Be32(bytes, 20), static_cast<uint32_t>(a.size));
        // Every chunk's CRC must hold, or image loaders reject the file.
        size_t at = 8;
        int chunks = 0;
        while (at + 12 <= bytes.size()) {
          const uint32_t len = Be32(bytes, at);
          ASSERT_LE(at + 12 + len, bytes.size());
          EXPECT_EQ(Crc(&bytes[at + 4], len + 4), Be32(bytes, at + 8 + len));
          at += 12 + len;
          ++chunks;
        }
        EXPECT_EQ(at, bytes.size());
        EXPECT_EQ(chunks, 3);
        break;
      }
      case art::ArtFormat::Xpm: {
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.rfind("/* XPM */", 0), 0u);
        const std::string dims = "\"" + std::to_string(a.size) + " " + std::to_string(a.size) + " ";
        EXPECT_NE(text.find(dims), std::string::npos);
        EXPECT_NE(text.find("c None"), std::string::npos) << "corners should be transparent";
        break;
      }
    }
  }
}

TEST_F(ArtTest, TheToolsFindEveryFileTheyLoad) {
  const char* penset[] = {"New page", "Save", "Pre page", "Next page", "Mouse", "Pen", "Eraser"};
  for (const char* name : penset)
    EXPECT_FALSE(Read(std::string("Res/penset_res/") + name + ".bmp").empty()) << name;
  const char* sidekey[] = {"NewPage",  "Save",    "PrePage", "NextPage",    "Mouse",
                           "BlackPen", "RedPen",  "BluePen", "GreenPen",    "Eraser",
                           "UserDefine2", "UserDefine1", "Orient", "Start"};
  for (const char* name : sidekey)
    for (int state = 1; state <= 3; ++state)
      EXPECT_FALSE(Read(std::string("Res/sidekey_res/") + name + std::to_string(state) + ".bmp").empty())
          << name << state;
  EXPECT_FALSE(Read("Res/Sidekey.ico").empty());
  EXPECT_FALSE(Read("Res/ETPanSet.png").empty());
}

TEST_F(ArtTest, SideKeyStatesAreTellApartByTheirTile) {
  // Near the left edge, inside the tile and clear of the glyph: grey, strong blue, pale blue.
  const Bgr s1 = BmpPixel(Read("Res/sidekey_res/Save1.bmp"), 3, 17);
  const Bgr s2 = BmpPixel(Read("Res/sidekey_res/Save2.bmp"), 3, 17);
  const Bgr s3 = BmpPixel(Read("Res/sidekey_res/Save3.bmp"), 3, 17);
  EXPECT_LT(std::abs(s1.b - s1.r), 20) << "state 1 is grey";
  EXPECT_GT(s2.b - s2.r, 100) << "state 2 is a strong blue";
  EXPECT_GT(s3.b - s3.r, 15) << "state 3 is a pale blue";
  EXPECT_GT(s3.r, s2.r + 80);
  // Outside the rounded corner the picture is white, like the panel behind it.
  const Bgr corner = BmpPixel(Read("Res/sidekey_res/Save2.bmp"), 0, 0);
  EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
}

TEST_F(ArtTest, DifferentKeysGetDifferentPictures) {
  std::set<std::vector<uint8_t>> seen;
  for (const art::ArtFile& a : art::AllArt()) EXPECT_TRUE(seen.insert(Read(a.path)).second) << a.path;
}

}  // namespace
