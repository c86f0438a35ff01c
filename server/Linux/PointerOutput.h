// Which pointer output the daemon uses, chosen once at start, and the factory that gives each
// board's work thread its pointer injection:
//   - XTest (CMouseCtrlLinux) on an X11 session;
//   - uinput (CMouseCtrlUinput) on a Wayland session whose /dev/uinput can be written, where XTest
//     would reach XWayland windows only.
// BOARD_OUTPUT, else the setting Global/Output (value "auto", "xtest" or "uinput"), overrides the
// choice. Exactly one output is used: a uinput device on X11 reaches the X server too, so the
// same motion is never also sent through XTest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMouseCtrlBase;

namespace pointeroutput {

enum class Output { kNone, kXTest, kUinput };

// What the choice depends on.
struct Situation {
  std::string envValue;  // BOARD_OUTPUT, empty when unset
  std::string setting;   // Global/Output "value", empty when missing
  bool wayland = false;  // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland
  bool xDisplay = false; // an X display can be opened
  int uinputError = 0;   // 0 when /dev/uinput opens for writing, else the negative errno
};

struct Decision {
  Output output = Output::kNone;
  std::vector<std::string> log;  // why, and what to do, when the wish could not be followed
};

Decision Decide(const Situation& situation);

// The situation of this process: the environment, the setting in `configPath`, an X display
// (given by the caller, who may have it open already) and a test open of /dev/uinput.
Situation Observe(const std::string& configPath, bool xDisplay);

// The output of this process, set once at start (kNone before).
void SetCurrent(Output output);
Output Current();
// "xtest", "uinput" or "none": the output in use, for logs and status reports.
const char* Name();
const char* NameOf(Output output);

// The board a pointer injection is made for.
struct Board {
  std::string styleName;
  uint16_t vendor = 0;
  uint16_t product = 0;
};

// The pointer injection of a board's work thread, over the current output. A uinput device that
// cannot be created is logged and, where an X display exists, replaced by XTest.
std::unique_ptr<CMouseCtrlBase> MakeMouse(const Board& board);

}  // namespace pointeroutput
