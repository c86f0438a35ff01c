// The project's own contact texts shown by the calibration tool.
#pragma once

#include <wx/string.h>

namespace orienttext {

inline wxString WebAddress() { return "https://example.org/board-driver"; }

// The four contact lines of the About dialog.
inline const char* const* ContactLines() {
  static const char* const lines[] = {
      "Board Driver project",
      "Calibration tool for interactive whiteboards",
      "Web: https://example.org/board-driver",
      "Mail: support@example.org",
  };
  return lines;
}
constexpr int kContactLineCount = 4;

}  // namespace orienttext
