// sidekey-tool against the real board-server with a simulated ETPD board: switching the soft keys
// on and learning 28 key positions makes a later touch on a printed key send its action to the
// whiteboard application; OK without a change does nothing; a board with hardware keys is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "ScreenShot.h"
#include "ToolRig.h"

namespace {

constexpr int kKeys = 28;
constexpr int kKeyReports = 8 + 10 + 1;  // skipped, averaged, the one that completes the key
const char* const kStyle = "ZynBoardWorkETPD";

// Board position of printed key i: two columns of 14, far enough apart for the soft-key zone.
int KeyRawX(int i) { return i < 14 ? 2000 : 14000; }
int KeyRawY(int i) { return 1000 + (i % 14) * 1000; }

// Top-left corner of key i's 35 x 35 icon on a 1920 x 1080 screen.
int IconX(int i) { return static_cast<int>((i < 14 ? 0.3 * 1920 : 0.7 * 1920 - 36) - 15); }
int IconY(int i) { return static_cast<int>(0.1 * 1080 + (i % 14) * (0.8 * 1080 / 13) - 18 - 15); }

class SideKeyTool : public ::testing::Test {
 protected:
  // id: the board's identification bytes; null for a daemon without a board.
  void StartWithBoard(const char* id, const std::string& lang = "zh_CN.UTF-8") {
    ASSERT_TRUE(rig.Ok());
    ASSERT_TRUE(rig.StartServer()) << rig.Server().Output();
    if (id) {
      ASSERT_TRUE(rig.PlugBoard(id)) << rig.Server().Output();
    }
    tool = rig.StartTool(SIDEKEY_TOOL_BIN, lang);
    window = rig.WaitForWindows(tool->Pid());
    ASSERT_FALSE(window.empty()) << tool->Output();
  }

  ToolRig rig;
  std::unique_ptr<ChildProcess> tool;
  std::string window;
};

TEST_F(SideKeyTool, LearnedKeysSendTheirActions) {
  StartWithBoard("E5 AF");
  if (HasFatalFailure()) return;
  EXPECT_EQ("软快捷设置程序", rig.WindowName(window));
  rig.KeepShot("sidekey-dialog");
  // Tick "开启软快捷" (it has the focus), then "设置".
  rig.Keys(window, "space Tab space");
  ASSERT_TRUE(WaitUntil([&] { return rig.Server().Count("StartAdvise 28") == 1; }, 30000))
      << rig.Server().Output() << tool->Output();
  EXPECT_EQ("1", rig.Tree().Get(kStyle, "Flag", "Enable_Soft_Sidekey"));
  EXPECT_EQ(1, rig.Server().Count("StartAdvise -1"));
  EXPECT_EQ(1, rig.Server().Count("StopAdvise -1"));

  // The learning window replaces the dialog; wait until key 0's icon is drawn on it.
  ASSERT_TRUE(WaitUntil(
      [&] {
        ScreenShot shot(rig.Display());
        return shot.CountNear(IconX(0), IconY(0), 35, 35, shot.At(IconX(0) - 20, IconY(0)), 8) < 35 * 35 / 2;
      },
      30000));
  ScreenShot before(rig.Display());
  rig.KeepShot("sidekey-learning");
  for (int i = 0; i < kKeys; ++i) {
    rig.Touch(KeyRawX(i), KeyRawY(i), kKeyReports);
    ASSERT_TRUE(WaitUntil([&] { return tool->Count("Onadvise") == i + 1; }, 30000))
        << "key " << i << "\n" << tool->Output();
    if (i == 0) {
      // Key 0 now shows "taken", key 1 "touch now".
      ASSERT_TRUE(WaitUntil(
          [&] {
            ScreenShot now(rig.Display());
            return now.CountDifferent(before, IconX(0), IconY(0), 35, 35) > 50 &&
                   now.CountDifferent(before, IconX(1), IconY(1), 35, 35) > 50;
          },
          30000));
      rig.KeepShot("sidekey-after-first-key");
    }
  }
  EXPECT_EQ(0, tool->Wait(30000)) << tool->Output();

  for (int i = 0; i < kKeys; ++i) {
    double x = -1, y = -1;
    sscanf(rig.Tree().Get(kStyle, "HOTKEY", "key" + std::to_string(i)).c_str(), "(%lf,%lf)", &x, &y);
    EXPECT_DOUBLE_EQ(KeyRawX(i), x) << "key" << i;
    EXPECT_DOUBLE_EQ(KeyRawY(i), y) << "key" << i;
  }

  // Key 5 is "bpen". The server reloads the keys once the last touch has ended; until then a
  // touch may be swallowed, so touch again (slower than a double press) until the code comes.
  using Clock = std::chrono::steady_clock;
  Clock::time_point touched;
  bool sent = WaitUntil(
      [&] {
        touched = Clock::now();
        rig.Touch(KeyRawX(5), KeyRawY(5), 3);
        return rig.Whiteboard().WaitFor("bpen", 3000);
      },
      60000);
  ASSERT_TRUE(sent) << rig.Server().Output();
  // The action waits out its 500 ms for a second press before it is sent.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - touched).count(), 450);
}

// The configuration cannot be written when the last key is taken: the tool says that the key
// positions were not saved and why, and ends; the file keeps what it had.
TEST_F(SideKeyTool, AFailedSaveOfThePositionsIsShown) {
  StartWithBoard("E5 AF");
  if (HasFatalFailure()) return;
  rig.Keys(window, "space Tab space");
  ASSERT_TRUE(WaitUntil([&] { return rig.Server().Count("StartAdvise 28 err") == 1; }, 30000))
      << rig.Server().Output() << tool->Output();
  for (int i = 0; i < kKeys - 1; ++i) {
    rig.Touch(KeyRawX(i), KeyRawY(i), kKeyReports);
    ASSERT_TRUE(WaitUntil([&] { return tool->Count("Onadvise") == i + 1; }, 30000))
        << "key " << i << "\n" << tool->Output();
  }
  const std::string path = rig.Tree().ConfigPath();
  ASSERT_EQ(0, chmod(path.c_str(), 0444));  // left alone even by root
  const std::string before = ReadFileText(path);
  rig.Touch(KeyRawX(kKeys - 1), KeyRawY(kKeys - 1), kKeyReports);
  ASSERT_NE(std::string::npos, tool->WaitFor("soft-key positions not saved (error 13)", 30000)) << tool->Output();
  const std::string box = rig.WaitForWindows(tool->Pid());
  rig.KeepShot("sidekey-not-saved");
  EXPECT_EQ("警告", rig.WindowName(box));
  rig.Keys(box, "Return");
  EXPECT_NE(-1, tool->Wait(30000)) << tool->Output();
  EXPECT_EQ(before, ReadFileText(path));
  chmod(path.c_str(), 0644);
}

TEST_F(SideKeyTool, OkWithoutChangeWritesAndSendsNothing) {
  StartWithBoard("E5 AF");
  if (HasFatalFailure()) return;
  const std::string before = ReadFileText(rig.Tree().ConfigPath());
  // "设置" is disabled, so Tab goes from the check box to "确定".
  rig.Keys(window, "Tab Return");
  EXPECT_EQ(0, tool->Wait(30000)) << tool->Output();
  ASSERT_NE(std::string::npos, rig.Server().WaitFor("client disconnected", 30000)) << rig.Server().Output();
  EXPECT_EQ(0, rig.Server().Count("StartAdvise")) << rig.Server().Output();
  EXPECT_EQ(0, rig.Server().Count("StopAdvise")) << rig.Server().Output();
  EXPECT_EQ(before, ReadFileText(rig.Tree().ConfigPath()));
}

TEST_F(SideKeyTool, BoardWithHardwareKeysIsRefused) {
  StartWithBoard("E5 A5", "en_US.UTF-8");
  if (HasFatalFailure()) return;
  EXPECT_EQ("1", rig.Tree().Get(kStyle, "Flag", "Is_Had_Hand"));
  rig.KeepShot("sidekey-hardware-keys");
  EXPECT_EQ("Warning", rig.WindowName(window));
  rig.Keys(window, "Return");
  EXPECT_NE(-1, tool->Wait(30000)) << tool->Output();
  EXPECT_EQ(0, rig.Server().Count("StartAdvise")) << rig.Server().Output();
}

// The daemon runs but has no board: the tool says to plug it in, not to start a service.
TEST_F(SideKeyTool, DaemonWithoutABoardSaysPlugItIn) {
  StartWithBoard(nullptr, "en_US.UTF-8");
  if (HasFatalFailure()) return;
  rig.KeepShot("sidekey-no-board");
  EXPECT_EQ("Warning", rig.WindowName(window));
  // The style it found (none) is a debug line with a time stamp.
  EXPECT_NE(std::string::npos, tool->WaitFor(" workType:\n", 10000)) << tool->Output();
  EXPECT_EQ(std::string::npos, tool->Output().find("Failed to make connection")) << tool->Output();
  rig.Keys(window, "Return");
  EXPECT_NE(-1, tool->Wait(30000)) << tool->Output();
}

}  // namespace
