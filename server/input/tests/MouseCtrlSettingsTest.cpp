// Reading LIMIT_COUNT, LIMIT_MOVE, RC1 and RC2 from the style's "Constants".
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ConfigXML.h"
#include "MouseCtrlRecorder.h"
#include "TempDir.h"

namespace {

// Checks how LoadSettings fills MouseSettings from a style's section in a config file. Config
// wraps an XML fragment in a ZynBoardWorkTest section, a temporary directory holds the file, and a
// recorder built with that same style name loads it. Several tests first store values that differ
// from the expected ones, so a setting the load leaves alone is noticed. Tests that change the
// open retry or the numeric locale, which are shared by the whole process, put them back before
// they end.
std::string Config(const std::string& constants) {
  return "<?xml version=\"1.0\"?>\n<Config>\n  <Global><port num=\"4869\"/></Global>\n"
         "  <ZynBoardWorkTest>" + constants + "</ZynBoardWorkTest>\n</Config>\n";
}

// The constants text is placed directly inside the style section, so a case can also leave out the
// Constants element.
struct SettingsCase {
  const char* name;
  std::string constants;
  MouseSettings expected;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Sets the four numeric settings; the flags keep the defaults of MouseSettings.
MouseSettings Make(int limitCount, int limitMove, float rc1, float rc2) {
  MouseSettings s;
  s.nLimitCount = limitCount;
  s.nLimitMove = limitMove;
  s.fRC1 = rc1;
  s.fRC2 = rc2;
  return s;
}

class MouseCtrlSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(MouseCtrlSettingsTest, LoadsFromStyleSection) {
  const SettingsCase& c = GetParam();
  TempDir dir;
  std::string path = dir.Write("Config/config.xml", Config(c.constants));
  CMouseCtrlRecorder mouse("ZynBoardWorkTest");
  mouse.SetSettings(Make(99, 99, 9, 9));  // everything must be replaced
  ASSERT_TRUE(mouse.LoadSettings(path));
  MouseSettings s = mouse.GetSettings();
  EXPECT_EQ(s.nLimitCount, c.expected.nLimitCount);
  EXPECT_EQ(s.nLimitMove, c.expected.nLimitMove);
  EXPECT_FLOAT_EQ(s.fRC1, c.expected.fRC1);
  EXPECT_FLOAT_EQ(s.fRC2, c.expected.fRC2);
  EXPECT_EQ(s.bPairMax, c.expected.bPairMax);
}

// Works on its own copy, so it can wrap a Make call inside the case list.
MouseSettings WithPairMax(MouseSettings s) {
  s.bPairMax = true;
  return s;
}

// A number is read up to the first character that does not fit: "1.0x" gives 1, "0,5" gives 0 and
// "1,5" gives 1. Text without a finite float value gives 0, including "1e300", which is beyond the
// range of a float. Absent settings are 0 as well, so a readable file without weights yields 0 and
// 0, unlike a missing file, which yields 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Constants, MouseCtrlSettingsTest,
    ::testing::Values(
        SettingsCase{"AllFour", "<Constants LIMIT_COUNT=\"12\" LIMIT_MOVE=\"6\" RC1=\"0.75\" RC2=\"0.25\"/>",
                     Make(12, 6, 0.75f, 0.25f)},
        SettingsCase{"NoConstantsElement", "<Flag Is_Had_Hand=\"1\"/>", Make(0, 0, 0, 0)},
        SettingsCase{"WeightsMissing", "<Constants LIMIT_COUNT=\"3\" LIMIT_MOVE=\"4\"/>", Make(3, 4, 0, 0)},
        SettingsCase{"WeightsWithTrailingText", "<Constants RC1=\"1.0x\" RC2=\"-0.5\"/>", Make(0, 0, 1, -0.5f)},
        SettingsCase{"CommaIsNoDecimalPoint", "<Constants RC1=\"0,5\" RC2=\"1,5\"/>", Make(0, 0, 0, 1)},
        SettingsCase{"NotANumber", "<Constants RC1=\"abc\" RC2=\"nan\"/>", Make(0, 0, 0, 0)},
        SettingsCase{"OutOfRange", "<Constants RC1=\"1e300\" RC2=\"-inf\"/>", Make(0, 0, 0, 0)},
        SettingsCase{"PairMaxOn", "<Constants RC1=\"1\" PAIR_MAX=\"1\"/>", WithPairMax(Make(0, 0, 1, 0))},
        SettingsCase{"PairMaxOff", "<Constants RC1=\"1\" PAIR_MAX=\"0\"/>", Make(0, 0, 1, 0)}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// No file: no long press, and the pointer follows the touch exactly (not pinned to 0, 0).
TEST(MouseCtrlSettings, MissingFileFollowsTheTouch) {
  CConfigXML::SetOpenRetry(1, 0);
  TempDir dir;
  CMouseCtrlRecorder mouse("ZynBoardWorkTest");
  // RC2 starts at 1, so finding 0 afterwards proves that a failed load still resets the settings.
  mouse.SetSettings(Make(5, 5, 1, 1));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(mouse.LoadSettings(dir.File("none.xml")));
  testing::internal::GetCapturedStdout();
  MouseSettings s = mouse.GetSettings();
  EXPECT_EQ(s.nLimitCount, 0);
  EXPECT_EQ(s.nLimitMove, 0);
  EXPECT_EQ(s.fRC1, 1);
  EXPECT_EQ(s.fRC2, 0);
  // The retry setting is static and would carry over into later tests. The checks above are
  // EXPECTs, which do not return early, so this line is reached even when one fails.
  CConfigXML::SetOpenRetry(15, 200);
}

// Installations write "0.8"; a user locale with a decimal comma must not turn it into 0.
TEST(MouseCtrlSettings, DecimalPointWhateverTheLocale) {
  const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"};
  // Copied into a string because later setlocale calls may overwrite the returned buffer.
  std::string old = setlocale(LC_NUMERIC, nullptr);
  const char* used = nullptr;
  // setlocale returns null and changes nothing when a locale is not installed, so the loop stops
  // at the first one that took effect.
  for (const char* l : commaLocales)
    if (setlocale(LC_NUMERIC, l)) {
      used = l;
      break;
    }
  if (!used) GTEST_SKIP() << "no locale with a decimal comma is installed";
  TempDir dir;
  std::string path = dir.Write("config.xml", Config("<Constants RC1=\"0.8\" RC2=\"0.2\"/>"));
  CMouseCtrlRecorder mouse("ZynBoardWorkTest");
  bool loaded = mouse.LoadSettings(path);
  // Restored before the assertion, which would leave the test at once on failure and keep the
  // comma locale active.
  setlocale(LC_NUMERIC, old.c_str());
  ASSERT_TRUE(loaded);
  EXPECT_FLOAT_EQ(mouse.GetSettings().fRC1, 0.8f);
  EXPECT_FLOAT_EQ(mouse.GetSettings().fRC2, 0.2f);
}

// The stroke filter and the styles' own smoothing: missing settings (and a missing file) give the
// filter on and the styles' smoothing off; each can be switched.
TEST(MouseCtrlSettings, StrokeFilterAndStyleSmoothing) {
  struct Case {
    const char* constants;
    bool strokeFilter;
    bool styleSmoothing;
  };
  const Case cases[] = {
      {"<Constants RC1=\"1\"/>", true, false},
      {"<Constants RC1=\"1\" STROKE_FILTER=\"0\"/>", false, false},
      {"<Constants RC1=\"1\" STYLE_SMOOTHING=\"1\"/>", true, true},
      {"<Constants RC1=\"1\" STROKE_FILTER=\"0\" STYLE_SMOOTHING=\"1\"/>", false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string path = dir.Write("Config/config.xml", Config(c.constants));
    CMouseCtrlRecorder mouse("ZynBoardWorkTest");
    MouseSettings before;
    // Both flags start opposite to the expected result: the first case begins with false and true
    // and must end with true and false.
    before.bStrokeFilter = !c.strokeFilter;
    before.bStyleSmoothing = !c.styleSmoothing;
    mouse.SetSettings(before);
    ASSERT_TRUE(mouse.LoadSettings(path));
    EXPECT_EQ(mouse.GetSettings().bStrokeFilter, c.strokeFilter) << c.constants;
    EXPECT_EQ(mouse.GetSettings().bStyleSmoothing, c.styleSmoothing) << c.constants;
  }
  // Changed only after the loop, whose assertion can end the test early, and put back before the
  // last two checks.
  CConfigXML::SetOpenRetry(1, 0);
  TempDir dir;
  CMouseCtrlRecorder mouse("ZynBoardWorkTest");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(mouse.LoadSettings(dir.File("none.xml")));
  testing::internal::GetCapturedStdout();
  CConfigXML::SetOpenRetry(15, 200);
  EXPECT_TRUE(mouse.GetSettings().bStrokeFilter);
  EXPECT_FALSE(mouse.GetSettings().bStyleSmoothing);
}

}  // namespace
