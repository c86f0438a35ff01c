// The choice between XTest and uinput, from the session, the wish and what can be opened.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "PointerOutput.h"

namespace {

using pointeroutput::Decide;
using pointeroutput::Output;
using pointeroutput::Situation;

// Runs a table of situations through Decide and checks the chosen output and what is logged about
// it. Each row combines an environment wish, a setting, the session type and the result of opening
// uinput. The rows fix the precedence: environment before setting, setting before the session's
// own default, and XTest as the fallback when uinput fails but an X display exists.
struct Case {
  const char* name;
  const char* env;
  const char* setting;
  // Independent of xDisplay: both are true when a Wayland session also offers X.
  bool wayland;
  bool xDisplay;
  // 0 if uinput can be opened, otherwise a negative errno value such as -EACCES.
  int uinputError;
  Output want;
  const char* logHas;  // a text the one log line must hold, or null for no log line
};

const Case kCases[] = {
    {"X11 session", "", "", false, true, 0, Output::kXTest, nullptr},
    {"X11 session, setting auto", "", "auto", false, true, 0, Output::kXTest, nullptr},
    {"Wayland session with uinput", "", "", true, true, 0, Output::kUinput, nullptr},
    {"Wayland without X", "", "", true, false, 0, Output::kUinput, nullptr},
    {"Wayland, uinput module missing: XWayland", "", "", true, true, -ENOENT, Output::kXTest, "modprobe uinput"},
    {"Wayland, no access, no X", "", "", true, false, -EACCES, Output::kNone, "log out and in"},
    {"setting xtest on Wayland", "", "xtest", true, true, 0, Output::kXTest, nullptr},
    {"setting uinput on X11", "", "uinput", false, true, 0, Output::kUinput, nullptr},
    {"setting uinput, no access: XTest", "", "uinput", false, true, -EACCES, Output::kXTest, "Permission denied"},
    {"environment over setting", "xtest", "uinput", true, true, 0, Output::kXTest, nullptr},
    {"environment uinput over setting", "uinput", "xtest", false, true, 0, Output::kUinput, nullptr},
    {"upper case is taken", "UINPUT", "", false, true, 0, Output::kUinput, nullptr},
    {"unknown wish: auto, said", "mouse", "", false, true, 0, Output::kXTest, "BOARD_OUTPUT \"mouse\""},
    {"xtest without any X display", "xtest", "", true, false, 0, Output::kNone, "no X display"},
};

TEST(PointerOutput, ChoiceFollowsSessionWishAndAccess) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Situation s;
    s.envValue = c.env;
    s.setting = c.setting;
    s.wayland = c.wayland;
    s.xDisplay = c.xDisplay;
    s.uinputError = c.uinputError;
    const pointeroutput::Decision d = Decide(s);
    EXPECT_EQ(c.want, d.output) << pointeroutput::NameOf(d.output);
    if (!c.logHas) {
      // The message is built only if the check fails, so front() is never called on an empty log.
      EXPECT_TRUE(d.log.empty()) << d.log.front();
    } else {
      // Ends the test at once on a wrong count, since front() below needs an entry.
      ASSERT_EQ(1u, d.log.size());
      EXPECT_NE(std::string::npos, d.log.front().find(c.logHas)) << d.log.front();
    }
  }
}

TEST(PointerOutput, NamesForStatusReports) {
  EXPECT_STREQ("xtest", pointeroutput::NameOf(Output::kXTest));
  EXPECT_STREQ("uinput", pointeroutput::NameOf(Output::kUinput));
  EXPECT_STREQ("none", pointeroutput::NameOf(Output::kNone));
}

}  // namespace
