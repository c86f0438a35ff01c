// The stored pen-tray choice: reading, writing and the values the dialog cannot show.
#include <gtest/gtest.h>

#include <string>

#include "ConfigXML.h"
#include "PenSetting.h"
#include "TempDir.h"

namespace {

// Builds a minimal config around one key element. The type argument changes only CurrentRun's
// TYPE; the section stays ZynBoardWorkETPD, so a test can name another style without moving the
// element.
std::string ConfigWith(const std::string& etpanset, const std::string& type = "ZynBoardWorkETPD") {
  return "<BoardDriver><Global><CurrentRun TYPE=\"" + type + "\"/></Global><ZynBoardWorkETPD>" + etpanset +
         "</ZynBoardWorkETPD></BoardDriver>\n";
}

class PenSetting : public testing::Test {
 protected:
  // The retry setting is static and outlives the fixture, so TearDown has to put 15 and 200 back
  // for whatever runs next in the process.
  void SetUp() override { CConfigXML::SetOpenRetry(1, 0); }
  void TearDown() override { CConfigXML::SetOpenRetry(15, 200); }
  std::string Write(const std::string& text) { return m_Dir.Write("Config/config.xml", text); }
  TempDir m_Dir;
};

struct LoadCase {
  const char* name;
  const char* element;
  int isDefault, front, back;
};

TEST_F(PenSetting, LoadsTheStoredChoice) {
  // The last three numbers of a row are the expected results. Load does not clamp: FRONT 9 and
  // BACK -1 come back as stored, and it is ComboPosition that turns such values into -1.
  const LoadCase cases[] = {
      {"all set", "<ETPANSET Is_Default=\"0\" FRONT=\"3\" BACK=\"2\"/>", 0, 3, 2},
      {"default on", "<ETPANSET Is_Default=\"1\" FRONT=\"6\" BACK=\"4\"/>", 1, 6, 4},
      {"key element missing", "", 0, 0, 0},
      {"attributes missing", "<ETPANSET/>", 0, 0, 0},
      {"out of range kept", "<ETPANSET Is_Default=\"0\" FRONT=\"9\" BACK=\"-1\"/>", 0, 9, -1},
      {"unparsable reads 0", "<ETPANSET Is_Default=\"x\" FRONT=\"abc\" BACK=\"\"/>", 0, 0, 0},
  };
  // Each row overwrites the same config.xml, so the trace name is what tells which row failed.
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(ConfigWith(c.element));
    const PenSetValues v = penset::Load(path.c_str(), "ZynBoardWorkETPD");
    EXPECT_EQ(v.isDefault, c.isDefault);
    EXPECT_EQ(v.front, c.front);
    EXPECT_EQ(v.back, c.back);
  }
}

TEST_F(PenSetting, MissingFileGivesDefaults) {
  // Load has no error result: a missing file looks the same as stored zeros.
  const PenSetValues v = penset::Load(m_Dir.File("none.xml").c_str(), "ZynBoardWorkETPD");
  EXPECT_EQ(v.isDefault, 0);
  EXPECT_EQ(v.front, 0);
  EXPECT_EQ(v.back, 0);
}

TEST_F(PenSetting, SaveWritesTheThreeAttributesAndReadsBack) {
  // The stored values 1, 0, 0 differ from the saved 0, 3, 2 in every attribute, so one that Save
  // left alone would show up.
  const std::string path = Write(ConfigWith("<ETPANSET Is_Default=\"1\" FRONT=\"0\" BACK=\"0\"/>"));
  ASSERT_TRUE(penset::Save(path.c_str(), "ZynBoardWorkETPD", {0, 3, 2}));
  // The raw text is checked as well, because a wrong attribute name used by both Save and Load
  // would still read back correctly.
  const std::string text = ReadFileText(path);
  EXPECT_NE(text.find("Is_Default=\"0\""), std::string::npos);
  EXPECT_NE(text.find("FRONT=\"3\""), std::string::npos);
  EXPECT_NE(text.find("BACK=\"2\""), std::string::npos);
  const PenSetValues v = penset::Load(path.c_str(), "ZynBoardWorkETPD");
  EXPECT_EQ(v.front, 3);
  EXPECT_EQ(v.back, 2);
}

TEST_F(PenSetting, SaveWithoutKeyElementOrFileWritesNothing) {
  // Three failures in turn: the section lacks its key element, the section itself is missing, and
  // the file is missing. Comparing the whole text shows that a failed Save leaves an existing file
  // as it was.
  const std::string text = ConfigWith("");
  const std::string path = Write(text);
  EXPECT_FALSE(penset::Save(path.c_str(), "ZynBoardWorkETPD", {0, 3, 2}));
  EXPECT_EQ(ReadFileText(path), text);
  EXPECT_FALSE(penset::Save(path.c_str(), "ZynBoardWorkNone", {0, 3, 2}));
  EXPECT_EQ(ReadFileText(path), text);
  EXPECT_FALSE(penset::Save(m_Dir.File("none.xml").c_str(), "ZynBoardWorkETPD", {0, 3, 2}));
}

TEST_F(PenSetting, ComboPositionShowsOnlyListedActions) {
  // Positions equal the stored number for the seven actions 0 to 6; 7 is the first value past the
  // list.
  const std::pair<int, int> cases[] = {{0, 0}, {3, 3}, {6, 6}, {7, -1}, {10, -1}, {-1, -1}};
  for (const auto& [stored, position] : cases) EXPECT_EQ(penset::ComboPosition(stored), position) << stored;
  EXPECT_EQ(penset::Actions().size(), 7u);
}

TEST_F(PenSetting, StyleNameAndWhichStylesHavePenButtons) {
  EXPECT_EQ(penset::ReadStyleName(Write(ConfigWith("", "ZynBoardWorkUI")).c_str()), "ZynBoardWorkUI");
  // A 40-character TYPE is cut to its first 31 characters, not rejected.
  EXPECT_EQ(penset::ReadStyleName(Write(ConfigWith("", std::string(40, 'A'))).c_str()), std::string(31, 'A'));
  EXPECT_EQ(penset::ReadStyleName(m_Dir.File("none.xml").c_str()), "");
  // The lower-case entry pins down that style names are matched case-sensitively.
  const std::pair<const char*, bool> styles[] = {
      {"ZynBoardWorkETPD", true}, {"ZynBoardWorkUI", true}, {"ZynBoardWorkLT", true},
      {"ZynBoardWorkIR", false},  {"ZynBoardWorkET", false}, {"", false}, {"zynboardworketpd", false}};
  for (const auto& [style, has] : styles) EXPECT_EQ(penset::HasPenButtons(style), has) << style;
}

}  // namespace
