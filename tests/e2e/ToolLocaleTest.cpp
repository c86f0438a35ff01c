// The tools speak the user's language: Chinese source texts under a Chinese locale, the English
// catalog under an English one; their first window opens in the middle of the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>

#include "ScreenShot.h"
#include "ToolRig.h"

namespace {

struct LocaleCase {
  const char* name;
  const char* program;
  const char* chineseTitle;
  const char* englishTitle;
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class ToolLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ToolLocale, ShowsChineseOrEnglishTexts) {
  const LocaleCase& c = GetParam();
  ToolRig rig;
  ASSERT_TRUE(rig.Ok());
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();

  struct Run {
    const char* lang;
    const char* title;
  } runs[] = {{"zh_CN.UTF-8", c.chineseTitle}, {"en_US.UTF-8", c.englishTitle}};
  std::vector<ScreenShot> shots;
  for (const Run& run : runs) {
    auto tool = rig.StartTool(c.program, run.lang);
    const std::string window = rig.WaitForWindows(tool->Pid());
    ASSERT_FALSE(window.empty()) << tool->Output();
    EXPECT_EQ(run.title, rig.WindowName(window)) << run.lang;
    // In the middle of the board's monitor (here the one 1920 x 1080 screen), in reach at a
    // wall board, not in the top-left corner.
    int x = -1, y = -1, width = 0, height = 0;
    std::istringstream geometry(rig.OnDisplay("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(geometry, line);) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") x = value;
      if (key == "Y") y = value;
      if (key == "WIDTH") width = value;
      if (key == "HEIGHT") height = value;
    }
    EXPECT_NEAR(960, x + width / 2, 40) << run.lang << " x " << x << " width " << width;
    EXPECT_NEAR(540, y + height / 2, 40) << run.lang << " y " << y << " height " << height;
    // Wait until the dialog is drawn (its pixels stop changing), then keep the picture.
    ScreenShot last(rig.Display());
    WaitUntil([&] {
      ScreenShot now(rig.Display());
      const bool same = now.CountDifferent(last, 0, 0, now.Width(), now.Height()) == 0;
      const bool drawn = now.CountNear(0, 0, now.Width(), now.Height(), now.At(0, 0), 0) <
                         now.Width() * now.Height() - 10000;
      last = now;
      return same && drawn;
    }, 10000);
    shots.push_back(last);
    rig.KeepShot(std::string(c.name) + "-" + run.lang);
    tool->Stop();
  }
  // Without a window manager the title is not drawn: what differs is the dialog's own labels.
  EXPECT_GT(shots[0].CountDifferent(shots[1], 0, 0, 1920, 1080), 200);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolLocale,
                         ::testing::Values(LocaleCase{"penset", PENSET_TOOL_BIN, "电子笔按键设置", "Pen Button Setup"},
                                           LocaleCase{"sidekey", SIDEKEY_TOOL_BIN, "软快捷设置程序", "Soft Key Setup"},
                                           LocaleCase{"orient", ORIENT_TOOL_BIN, "Tavix ET PS Drivers", "Board calibration"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

}  // namespace
