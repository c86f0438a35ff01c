/*
 * Chooses between XTest and uinput, then builds each board's mouse to match. Observe gathers the
 * facts, Decide turns them into an output and log lines without touching the system, and the
 * result is kept process-wide through SetCurrent. MakeMouse reads that value, so SetCurrent has to
 * come first: before it, Current gives kNone and every board gets an XTest mouse.
 */
#include "PointerOutput.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "ConfigXML.h"
#include "Log.h"
#include "MonitorArea.h"
#include "MouseCtrlLinux.h"
#include "MouseCtrlUinput.h"
#include "ScreenSize.h"
#include "StyleTable.h"
#include "UinputSeam.h"

namespace pointeroutput {
namespace {

enum class Wish { kAuto, kXTest, kUinput, kUnknown };

struct WishRow {
  const char* text;
  Wish wish;
};
const WishRow kWishes[] = {{"auto", Wish::kAuto}, {"xtest", Wish::kXTest}, {"uinput", Wish::kUinput}};

struct OutputRow {
  Output output;
  const char* name;
};
const OutputRow kOutputs[] = {
    {Output::kNone, "none"}, {Output::kXTest, "xtest"}, {Output::kUinput, "uinput"}};

// Case is ignored, so "XTest" gives kXTest. Empty text counts as auto; text outside the table,
// even with a stray space, gives kUnknown.
Wish ParseWish(const std::string& text) {
  if (text.empty()) return Wish::kAuto;
  for (const WishRow& row : kWishes)
    if (strcasecmp(row.text, text.c_str()) == 0) return row.wish;
  return Wish::kUnknown;
}

// What to do about /dev/uinput, by the reason it did not open.
std::string UinputAdvice(int error) {
  switch (error) {
    case -ENOENT:
    case -ENODEV:
    case -ENXIO:
      return "the uinput kernel module is not loaded: run \"sudo modprobe uinput\" (the package "
             "loads it at every boot through /usr/lib/modules-load.d/board-driver.conf)";
    case -EACCES:
    case -EPERM:
      return "this user may not write it: the package's udev rule gives it to the user of the active "
             "local session; log out and in again (or reboot) after installing";
    default:
      return "check that the uinput module is loaded and that the session user may write /dev/uinput";
  }
}

std::string UinputProblem(int error) {
  // The error is a negative errno, so strerror needs the sign turned: -EACCES is looked up as
  // EACCES.
  return "uinput: cannot open /dev/uinput for writing (" + std::string(strerror(-error)) + "): " +
         UinputAdvice(error);
}

std::atomic<Output> g_Current{Output::kNone};

}  // namespace

Decision Decide(const Situation& s) {
  Decision d;
  // A non-empty environment value hides the setting completely, even when it is misspelt. The name
  // is picked by the same test, so the log points at the place the text came from.
  const std::string& source = !s.envValue.empty() ? s.envValue : s.setting;
  const char* sourceName = !s.envValue.empty() ? "BOARD_OUTPUT" : "Global/Output";
  Wish wish = ParseWish(source);
  if (wish == Wish::kUnknown) {
    d.log.push_back(std::string(sourceName) + " \"" + source +
                    "\" is not auto, xtest or uinput: choosing as for auto");
    wish = Wish::kAuto;
  }
  // An explicit uinput holds on X11 too, while auto needs Wayland: "auto" with wayland false goes
  // on to the XTest branch, as "xtest" does everywhere.
  const bool wantUinput = wish == Wish::kUinput || (wish == Wish::kAuto && s.wayland);
  if (!wantUinput) {
    // There is no fallback to uinput here: without an X display the result is kNone even when
    // uinputError is 0.
    d.output = s.xDisplay ? Output::kXTest : Output::kNone;
    if (!s.xDisplay) d.log.push_back("pointer output xtest: no X display can be opened");
    return d;
  }
  if (s.uinputError == 0) {
    d.output = Output::kUinput;
    return d;
  }
  const std::string problem = UinputProblem(s.uinputError);
  // With uinput wanted, uinputError -EACCES and an X display on Wayland, the result is kXTest plus
  // one log line holding the problem, the advice and the X11-only note.
  if (s.xDisplay) {
    d.output = Output::kXTest;
    d.log.push_back(problem + "; using XTest meanwhile" +
                    (s.wayland ? " (on Wayland it reaches X11 programs only)" : ""));
  } else {
    d.output = Output::kNone;
    d.log.push_back(problem + "; and there is no X display for XTest either");
  }
  return d;
}

Situation Observe(const std::string& configPath, bool xDisplay) {
  Situation s;
  if (const char* env = getenv("BOARD_OUTPUT")) s.envValue = env;
  {
    // A config that does not open leaves the setting empty, which ParseWish reads as auto.
    CConfigXML config;
    if (config.Open(configPath.c_str())) config.GetString("Global", "Output", "value", s.setting);
  }
  const char* wayland = getenv("WAYLAND_DISPLAY");
  const char* session = getenv("XDG_SESSION_TYPE");
  // A WAYLAND_DISPLAY that is set but empty does not count; the session type must be exactly
  // "wayland", in lower case.
  s.wayland = (wayland && *wayland) || (session && strcmp(session, "wayland") == 0);
  s.xDisplay = xDisplay;
  // The temporary seam dies at the end of this statement, so the kernel seam's test descriptor is
  // closed again and no device is created.
  s.uinputError = MakeUinputSeam()->Open();
  return s;
}

void SetCurrent(Output output) { g_Current.store(output); }
Output Current() { return g_Current.load(); }

const char* NameOf(Output output) {
  for (const OutputRow& row : kOutputs)
    if (row.output == output) return row.name;
  return "none";
}

const char* Name() { return NameOf(Current()); }

namespace {

std::unique_ptr<CMouseCtrlBase> MakeXTest(const std::string& styleName) {
  auto mouse = std::make_unique<CMouseCtrlLinux>(styleName);
  mouse->OpenDisplay();
  return mouse;
}

// The layout of the monitor list the daemon follows; before any list, the screen's size.
monitors::Rect DesktopLayout() {
  const monitors::Rect layout = monitorarea::Layout();
  if (!layout.Empty()) return layout;
  const ScreenSize size = screen::QuerySize();
  return {0, 0, size.width, size.height};
}

// Uses the style's label, or the style name when the label is empty; with both empty the result is
// plain "Board".
std::string BoardLabel(const std::string& styleName) {
  const char* label = styles::SectionTraits(styleName).label;
  const std::string style = *label ? label : styleName;
  return style.empty() ? "Board" : style + " board";
}

}  // namespace

std::unique_ptr<CMouseCtrlBase> MakeMouse(const Board& board) {
  if (Current() != Output::kUinput) return MakeXTest(board.styleName);
  UinputIdentity identity;
  identity.name = CMouseCtrlUinput::DeviceName(BoardLabel(board.styleName), board.vendor, board.product);
  identity.vendor = board.vendor;
  identity.product = board.product;
  // DesktopLayout and MakeUinputSeam are passed as functions, so each call sees the monitor list
  // of that moment and gives a new seam.
  auto mouse = std::make_unique<CMouseCtrlUinput>(board.styleName, identity, DesktopLayout, MakeUinputSeam);
  if (mouse->IsReady()) return mouse;
  std::string why = "uinput: cannot create the board's pointer device (" + mouse->FailedStep() + ": " +
                    strerror(-mouse->Error()) + ")";
  if (mouse->Error() == -EACCES || mouse->Error() == -EPERM || mouse->Error() == -ENOENT)
    why += ": " + UinputAdvice(mouse->Error());
  // The user's session may have lost the device since start (another user's session became
  // active, the module was removed): XTest still reaches X programs, where there is a display.
  if (getenv("DISPLAY") && *getenv("DISPLAY")) {
    zlog::Error("%s; this board uses XTest", why.c_str());
    return MakeXTest(board.styleName);
  }
  zlog::Error("%s; the board moves no pointer", why.c_str());
  // The mouse that is not ready is returned rather than null.
  return mouse;
}

}  // namespace pointeroutput
