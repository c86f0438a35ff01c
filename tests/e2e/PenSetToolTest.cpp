// penset-tool against the real board-server with a simulated ETPD board: a custom choice for the
// two pen buttons is saved, the server reloads it and the next front-button press sends the
// chosen action; "No" in the confirmation keeps everything; a board without pen buttons is told so.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>

#include "ScreenShot.h"
#include "ToolRig.h"

namespace {

const char* const kStyle = "ZynBoardWorkETPD";

class PenSetTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.Ok());
    ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
    ASSERT_TRUE(rig.PlugBoard("E5 AF")) << rig.Server().Output();
    ASSERT_TRUE(OpenDialog());
    EXPECT_EQ("电子笔按键设置", rig.WindowName(dialog));
  }

  bool OpenDialog() {
    tool = rig.StartTool(PENSET_TOOL_BIN);
    dialog = rig.WaitForWindows(tool->Pid());
    EXPECT_FALSE(dialog.empty()) << tool->Output();
    return !dialog.empty();
  }

  // From OK (the focus at start) back to the radio buttons: "自定义选项", then 下一页 (index 3)
  // for the front and 上一页 (index 2) for the back button, then OK. The keys are typed while the
  // tool is stopped, so that it finds them all waiting, as from a quick typist or on a busy
  // machine: what one key changes must hold for the next one at once, not after the tool idles.
  void ChooseNextAndPrevious() {
    // Settled first, as a dialog is when a person starts typing.
    if (!tool->WaitQuiet(300, 20000)) fprintf(stderr, "the tool never went quiet; typing anyway\n");
    ASSERT_EQ(0, kill(tool->Pid(), SIGSTOP));
    rig.Keys(dialog, "shift+Tab Down Tab Down Down Down Tab Down Down Tab");
    ASSERT_EQ(0, kill(tool->Pid(), SIGCONT));
    tool->WaitQuiet(300, 20000);  // the keys taken, for the picture
    rig.KeepShot("penset-custom");
    rig.Keys(dialog, "Return");
  }

  // The confirmation box: the tool's second visible window.
  std::string Confirmation(int timeoutMs) {
    std::string box;
    WaitUntil([&] {
      for (const std::string& w : rig.VisibleWindows(tool->Pid()))
        if (w != dialog) box = w;
      return !box.empty();
    }, timeoutMs);
    return box;
  }

  // Chooses the custom buttons and asks for the confirmation.
  std::string ChooseAndConfirm() {
    ChooseNextAndPrevious();
    const std::string box = Confirmation(30000);
    if (box.empty()) {
      rig.KeepShot("penset-no-confirmation");
      ADD_FAILURE() << "no confirmation box\n" << tool->Output();
    }
    return box;
  }

  // Answers the box with a key. A key that arrives before the box takes input is lost, so it is
  // pressed again until the box goes.
  bool Answer(const std::string& box, const char* key) {
    auto gone = [&] {
      for (const std::string& w : rig.VisibleWindows(tool->Pid()))
        if (w == box) return false;
      return true;
    };
    return WaitUntil([&] {
      rig.Keys(box, key);
      return WaitUntil(gone, 2000);
    }, 30000);
  }

  ToolRig rig;
  std::unique_ptr<ChildProcess> tool;
  std::string dialog;
};

TEST_F(PenSetTool, CustomButtonsAreSavedAndSendTheirAction) {
  rig.KeepShot("penset-dialog");
  const std::string box = ChooseAndConfirm();
  ASSERT_FALSE(box.empty());
  rig.KeepShot("penset-confirm");
  ASSERT_TRUE(Answer(box, "Return"));  // "Yes" is the default button
  EXPECT_EQ(0, tool->Wait(30000)) << tool->Output();

  EXPECT_EQ("0", rig.Tree().Get(kStyle, "ETPANSET", "Is_Default"));
  EXPECT_EQ("3", rig.Tree().Get(kStyle, "ETPANSET", "FRONT"));
  EXPECT_EQ("2", rig.Tree().Get(kStyle, "ETPANSET", "BACK"));
  // The start-advise makes the work thread load the new codes.
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("front:next back:prev", 30000)) << rig.Server().Output();

  rig.Send(ToolRig::Report(0x85, 8000, 8000));
  rig.Send(ToolRig::Report(0x83, 8000, 8000));
  EXPECT_TRUE(rig.Whiteboard().WaitFor("next", 30000)) << rig.Server().Output();
}

TEST_F(PenSetTool, NoKeepsTheFileAndTheDialog) {
  const std::string before = ReadFileText(rig.Tree().ConfigPath());
  const std::string box = ChooseAndConfirm();
  ASSERT_FALSE(box.empty());
  ASSERT_TRUE(Answer(box, "Left Return"));  // "No", left of "Yes"
  EXPECT_EQ(std::vector<std::string>{dialog}, rig.VisibleWindows(tool->Pid()));
  EXPECT_TRUE(tool->Running());
  EXPECT_EQ(before, ReadFileText(rig.Tree().ConfigPath()));
  EXPECT_EQ(0, rig.Server().Count("StartAdvise")) << rig.Server().Output();
}

TEST(PenSetToolStyle, NoBoardIsToldAsNoBoard) {
  // A server without a board clears the running style: "not needed" would be wrong.
  ToolRig rig;
  ASSERT_TRUE(rig.Ok());
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  ASSERT_TRUE(rig.Tree().Set("Global", "CurrentRun", "TYPE", ""));
  auto tool = rig.StartTool(PENSET_TOOL_BIN);
  const std::string box = rig.WaitForWindows(tool->Pid());
  ASSERT_FALSE(box.empty()) << tool->Output();
  rig.KeepShot("penset-no-board");
  EXPECT_EQ("警告", rig.WindowName(box));  // the warning, not the dialog or "Message"
  rig.Keys(box, "Return");
  EXPECT_NE(-1, tool->Wait(30000)) << tool->Output();
  EXPECT_EQ(std::string::npos, rig.Server().Output().find("StartAdvise")) << rig.Server().Output();
}

TEST(PenSetToolStyle, BoardWithoutPenButtonsIsTold) {
  // The tool asks the server first, then reads the running style: a server without a board and
  // a style name written by hand.
  ToolRig rig;
  ASSERT_TRUE(rig.Ok());
  ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
  ASSERT_TRUE(rig.Tree().Set("Global", "CurrentRun", "TYPE", "ZynBoardWorkIR"));
  auto tool = rig.StartTool(PENSET_TOOL_BIN);
  const std::string box = rig.WaitForWindows(tool->Pid());
  ASSERT_FALSE(box.empty()) << tool->Output();
  rig.KeepShot("penset-no-pen-buttons");
  // Not the dialog and not the hardware warning: the "Message" box.
  EXPECT_NE("电子笔按键设置", rig.WindowName(box));
  EXPECT_NE("警告", rig.WindowName(box));
  rig.Keys(box, "Return");
  EXPECT_NE(-1, tool->Wait(30000)) << tool->Output();
  EXPECT_EQ(std::string::npos, rig.Server().Output().find("StartAdvise")) << rig.Server().Output();
}

}  // namespace
