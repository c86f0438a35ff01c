// The project's own contact texts shown by the calibration tool.
#pragma once

#include <wx/string.h>

namespace orienttext {

inline wxString WebAddress() { return "https://example.org/board-driver"; }

// The four lines of the About dialog. The project has no public home page or mail address yet, so
// the lines say where help is on this machine instead.
inline const char* const* ContactLines() {
  static const char* const lines[] = {
      "Board Driver",
      "Calibration tool for interactive whiteboards and touch frames",
      "Manual: man orient-tool",
      "Daemon log: journalctl --user -u board-server",
  };
  return lines;
}
constexpr int kContactLineCount = 4;

}  // namespace orienttext
