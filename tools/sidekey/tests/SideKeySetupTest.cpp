// Start-up checks, stored flags, icon layout and learning order of the side-key tool.
#include <gtest/gtest.h>

#include <string>

#include "ConfigXML.h"
#include "SideKeySetup.h"
#include "TempDir.h"

namespace {

class SideKeySetup : public testing::Test {
 protected:
  void SetUp() override { CConfigXML::SetOpenRetry(1, 0); }
  void TearDown() override { CConfigXML::SetOpenRetry(15, 200); }
  // Returns the path of a fresh configuration. An empty type still needs a valid element name, so
  // its flags go under ZynBoardWorkETPD; a given section name overrides both.
  std::string Write(const std::string& type, const std::string& flag, const std::string& section = "") {
    const std::string name = section.empty() ? (type.empty() ? "ZynBoardWorkETPD" : type) : section;
    m_Text = "<BoardDriver><Global><CurrentRun TYPE=\"" + type + "\"/></Global><" + name + ">" + flag + "</" +
             name + "></BoardDriver>\n";
    return m_Dir.Write("Config/config.xml", m_Text);
  }
  TempDir m_Dir;
  std::string m_Text;
};

// The key count is compared only when a board was found, so the 0 in the row without a board is a
// filler.
struct StartCase {
  const char* name;
  const char* type;
  const char* flag;
  sidekey::StartCheck::Result result;
  int keys;
};

TEST_F(SideKeySetup, StartUpChecks) {
  using R = sidekey::StartCheck;
  const StartCase cases[] = {
      {"no board running", "", "<Flag Is_Had_Hand=\"0\"/>", R::NoBoard, 0},
      {"pen board", "ZynBoardWorkETPD", "<Flag Is_Had_Hand=\"0\"/>", R::Ready, 28},
      {"UI frame has 14 keys", "ZynBoardWorkUI", "<Flag Is_Had_Hand=\"0\"/>", R::Ready, 14},
      {"IRX frame", "ZynBoardWorkIRX", "<Flag/>", R::Ready, 28},
      {"hardware side keys", "ZynBoardWorkETPD", "<Flag Is_Had_Hand=\"1\"/>", R::HardwareKeys, 28},
      {"Flag missing counts as no hardware keys", "ZynBoardWorkLT", "", R::Ready, 28},
      {"only 1 means hardware keys", "ZynBoardWorkETPD", "<Flag Is_Had_Hand=\"2\"/>", R::Ready, 28},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The path is a temporary string that lives until the end of this statement, long enough for
    // the call.
    const sidekey::StartCheck check = sidekey::CheckStart(Write(c.type, c.flag).c_str());
    EXPECT_EQ(check.result, c.result);
    EXPECT_EQ(check.style, c.type);
    if (c.result != R::NoBoard) {
      EXPECT_EQ(check.keyCount, c.keys);
    }
  }
}

TEST_F(SideKeySetup, MissingFileOrLongNameMeansNoUsableBoard) {
  EXPECT_EQ(sidekey::CheckStart(m_Dir.File("none.xml").c_str()).result, sidekey::StartCheck::NoBoard);
  // The style name is cut to 29 characters, so a longer name addresses no section.
  const std::string longName(35, 'Z');
  // The section carries the full 35 letters and says hardware keys. The lookup uses the 29-letter
  // name and misses it, so the result is Ready; finding the section would give HardwareKeys.
  const sidekey::StartCheck check =
      sidekey::CheckStart(Write(longName, "<Flag Is_Had_Hand=\"1\"/>", longName).c_str());
  EXPECT_EQ(check.style, std::string(29, 'Z'));
  EXPECT_EQ(check.result, sidekey::StartCheck::Ready);
}

// Both files hold bKeyPen 1, so the 0 read for the other style comes from the style and not from
// the file.
TEST_F(SideKeySetup, FlagsReadPenKeyOnlyForIrx) {
  const char* flag = "<Flag Enable_Soft_Sidekey=\"1\" bKeyPen=\"1\"/>";
  const sidekey::SideKeyFlags irx = sidekey::LoadFlags(Write("ZynBoardWorkIRX", flag).c_str(), "ZynBoardWorkIRX");
  EXPECT_EQ(irx.enable, 1);
  EXPECT_EQ(irx.penKey, 1);
  const sidekey::SideKeyFlags pen = sidekey::LoadFlags(Write("ZynBoardWorkETPD", flag).c_str(), "ZynBoardWorkETPD");
  EXPECT_EQ(pen.enable, 1);
  EXPECT_EQ(pen.penKey, 0);
}

TEST_F(SideKeySetup, SavingFlags) {
  const std::string path = Write("ZynBoardWorkIRX", "<Flag Enable_Soft_Sidekey=\"0\" bKeyPen=\"0\"/>");
  ASSERT_TRUE(sidekey::SaveFlags(path.c_str(), "ZynBoardWorkIRX", {1, 1}));
  EXPECT_NE(ReadFileText(path).find("Enable_Soft_Sidekey=\"1\" bKeyPen=\"1\""), std::string::npos);
  // SaveEnable touches one attribute: bKeyPen keeps the 1 written by SaveFlags just before.
  ASSERT_TRUE(sidekey::SaveEnable(path.c_str(), "ZynBoardWorkIRX", 0));
  EXPECT_NE(ReadFileText(path).find("Enable_Soft_Sidekey=\"0\" bKeyPen=\"1\""), std::string::npos);
  // Without the key element nothing is written.
  const std::string bare = Write("ZynBoardWorkIRX", "");
  EXPECT_FALSE(sidekey::SaveFlags(bare.c_str(), "ZynBoardWorkIRX", {1, 1}));
  EXPECT_FALSE(sidekey::SaveEnable(bare.c_str(), "ZynBoardWorkIRX", 1));
  // m_Text holds what the latest Write produced, here the bare file, so this proves that neither
  // failed save changed a byte.
  EXPECT_EQ(ReadFileText(bare), m_Text);
}

// Keys 0 to 13 form the left column and 14 to 27 the right one, so keys 13 and 27 share a height.
// The first rows are 66 pixels apart, but 13 such steps from 75 would end at 933, not 939: the
// step is not a whole 66 pixels.
TEST(SideKeyLayout, IconCornersOnFullHdScreen) {
  const auto centres = sidekey::IconCentres(1920, 1080);
  ASSERT_EQ(centres.size(), 28u);
  const struct {
    int key, x, y;
  } expected[] = {{0, 561, 75},    {1, 561, 141},   {2, 561, 207},   {13, 561, 939},
                  {14, 1293, 75},  {15, 1293, 141}, {16, 1293, 207}, {27, 1293, 939}};
  for (const auto& e : expected) {
    int x = 0, y = 0;
    sidekey::IconCorner(centres[e.key], x, y);
    EXPECT_EQ(x, e.x) << e.key;
    EXPECT_EQ(y, e.y) << e.key;
  }
}

// The last digit of the file name is the state and the rest names the picture. Key 25 uses the
// picture of key 11, UserDefine1, so state 1 gives UserDefine11; key 10 has UserDefine2, so state
// 3 gives UserDefine23.
TEST(SideKeyLayout, PicturesAreSharedByKeyAndKeyPlus14) {
  EXPECT_EQ(sidekey::PicturePath(0, 2), "Res/sidekey_res/NewPage2.bmp");
  EXPECT_EQ(sidekey::PicturePath(14, 1), "Res/sidekey_res/NewPage1.bmp");
  EXPECT_EQ(sidekey::PicturePath(10, 3), "Res/sidekey_res/UserDefine23.bmp");
  EXPECT_EQ(sidekey::PicturePath(25, 1), "Res/sidekey_res/UserDefine11.bmp");
  EXPECT_EQ(sidekey::PicturePath(27, 3), "Res/sidekey_res/Start3.bmp");
}

// Advance returns true while a key is left to learn. With 14 keys, 13 calls return true and the
// 14th returns false.
TEST(SideKeyProgress, StatesFollowTheAdvisesAndTheLastOneEnds) {
  for (int count : {28, 14}) {
    SCOPED_TRACE(count);
    sidekey::CLearnProgress progress(count);
    EXPECT_EQ(progress.PictureState(0), 2);
    EXPECT_EQ(progress.PictureState(1), 1);
    for (int k = 1; k < count; ++k) ASSERT_TRUE(progress.Advance()) << k;
    // After count - 1 advises: all but the last taken, the last one to touch now.
    for (int key = 0; key < count - 1; ++key) EXPECT_EQ(progress.PictureState(key), 3) << key;
    EXPECT_EQ(progress.PictureState(count - 1), 2);
    EXPECT_FALSE(progress.Advance());
    // The final advise does not move the index past the end, so Current still names an existing
    // key.
    EXPECT_EQ(progress.Current(), count - 1);
  }
}

}  // namespace
