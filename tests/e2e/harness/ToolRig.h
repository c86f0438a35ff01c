// The whole driver (BoardRig) around one tool under test, with what a test needs to drive the
// tool's windows.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardRig.h"
#include "ChildProcess.h"

class ToolRig : public BoardRig {
 public:
  ToolRig() : BoardRig(RigOptions{false, false}) {}

  // Plugs a HID board answering with the identification bytes `id` ("E5 AF") and waits until
  // its work thread runs: the style is published and the whiteboard application is told.
  bool PlugBoard(const std::string& id);

  // One ETPD report line for board-sim: pen 1, `status` (0x81 touch, 0x83 up, 0x85 front button,
  // 0x87 back button), the raw board position.
  static std::string Report(int status, int rawX, int rawY);
  using BoardRig::Send;
  // A continuous touch of `reports` reports at one raw position, then the lift.
  void Touch(int rawX, int rawY, int reports);

  // A tool with this rig's environment and the locale `lang`.
  std::unique_ptr<ChildProcess> StartTool(const std::string& program,
                                          const std::string& lang = "zh_CN.UTF-8");

  // The visible windows of a process, as xdotool ids.
  std::vector<std::string> VisibleWindows(pid_t pid);
  // Waits until the process shows at least `count` visible windows; the newest, or "" on time-out.
  std::string WaitForWindows(pid_t pid, size_t count = 1, int timeoutMs = 60000);
  std::string WindowName(const std::string& window);
  // Keeps a PNG of the screen for people to look at, in $E2E_SHOT_DIR, when that is set.
  void KeepShot(const std::string& name);
};
