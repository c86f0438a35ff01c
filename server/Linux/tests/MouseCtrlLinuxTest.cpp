// CMouseCtrlLinux over a recording XTest seam, and without any X display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "MouseCtrlLinux.h"
#include "XTestRecorder.h"
#include "LogText.h"

namespace {

using Log = std::vector<std::string>;

// The log is shared, so it outlives the mouse and its seam, and a display opened again goes on
// writing to the same log.
CMouseCtrlLinux::SeamOpener Recording(std::shared_ptr<Log> log) {
  return [log] { return std::unique_ptr<IXTestSeam>(new CXTestRecorder(log)); };
}

TEST(MouseCtrlLinux, EveryPrimitiveIsFlushedAtOnce) {
  auto log = std::make_shared<Log>();
  testing::internal::CaptureStdout();
  {
    // The inner block destroys the mouse before the captured output is read, because the closing
    // messages come from its destructor.
    CMouseCtrlLinux mouse("ZynBoardWorkTest", Recording(log));
    mouse.MoveTo(300, 200);
    mouse.LeftDown();
    mouse.LeftUp();
    mouse.RightDown();
    mouse.RightUp();
  }
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), "In CloseDisplay()\n[Server]........display closed!\n");
  Log expected = {"motion 300 200", "flush", "press 1",   "flush", "release 1",
                  "flush",          "press 3", "flush", "release 3", "flush"};
  EXPECT_EQ(*log, expected);
}

TEST(MouseCtrlLinux, VariantsReachTheDisplay) {
  auto log = std::make_shared<Log>();
  CMouseCtrlLinux mouse("ZynBoardWorkTest", Recording(log));
  MouseSettings s;
  s.fRC1 = 1;
  mouse.SetSettings(s);
  // The touch gives a motion and a left press; the lift at the same point gives the release alone,
  // with no second motion.
  mouse.MouseAction(10, 20, 1);
  mouse.MouseAction(10, 20, 0);
  Log expected = {"motion 10 20", "flush", "press 1", "flush", "release 1", "flush"};
  EXPECT_EQ(*log, expected);
}

TEST(MouseCtrlLinux, OpenTwiceAndCloseTwice) {
  auto log = std::make_shared<Log>();
  CMouseCtrlLinux mouse("ZynBoardWorkTest", Recording(log));
  EXPECT_TRUE(mouse.HasDisplay());
  EXPECT_FALSE(mouse.OpenDisplay());
  testing::internal::CaptureStdout();
  EXPECT_TRUE(mouse.CloseDisplay());
  // The second close returns false but still logs its entry line, hence two entry lines and one
  // "display closed!" below.
  EXPECT_FALSE(mouse.CloseDisplay());
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()),
            "In CloseDisplay()\n[Server]........display closed!\nIn CloseDisplay()\n");
  mouse.MoveTo(1, 1);
  EXPECT_TRUE(log->empty());
  EXPECT_TRUE(mouse.OpenDisplay());
  mouse.MoveTo(1, 1);
  // One motion and its flush make 2 entries, so the move made while the display was closed was
  // dropped, not kept for later.
  EXPECT_EQ(log->size(), 2u);
}

TEST(MouseCtrlLinux, NoDisplaySaysSoOnceAndDoesNothing) {
  // A display name that cannot exist: no socket, no host.
  std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  // Xlib takes the display name from the environment, so the variable is changed for this test and
  // put back before the output is checked.
  setenv("DISPLAY", "/nonexistent/board-test:0", 1);
  testing::internal::CaptureStdout();
  {
    CMouseCtrlLinux mouse("ZynBoardWorkTest");
    EXPECT_FALSE(mouse.HasDisplay());
    MouseSettings s;
    s.fRC1 = 1;
    mouse.SetSettings(s);
    mouse.MouseAction(10, 10, 1);
    mouse.MouseAction(20, 20, 1);
    mouse.MouseAction(20, 20, 2);
    mouse.MouseAction(20, 20, 0);
  }
  std::string out = Unstamped(testing::internal::GetCapturedStdout());
  if (saved.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", saved.c_str(), 1);
  // Four actions follow the failed opening, yet the warning stands once. The destructor adds its
  // entry line but no "display closed!", as nothing was open.
  EXPECT_EQ(out, ".....Tavix Server must be run under in X Window!\nIn CloseDisplay()\n");
}

TEST(MouseCtrlLinux, NullSeamCountsAsNoDisplay) {
  testing::internal::CaptureStdout();
  CMouseCtrlLinux mouse("ZynBoardWorkTest", [] { return std::unique_ptr<IXTestSeam>(); });
  // The capture ends while the mouse still lives, so the destructor's line is not part of it.
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), ".....Tavix Server must be run under in X Window!\n");
  EXPECT_FALSE(mouse.HasDisplay());
}

}  // namespace
