// penset-tool and sidekey-tool speak the user's language: Chinese source texts under a Chinese
// locale, the English catalog under an English one.
#include <gtest/gtest.h>

#include <ostream>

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
                                           LocaleCase{"sidekey", SIDEKEY_TOOL_BIN, "软快捷设置程序", "Soft Key Setup"}),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

}  // namespace
