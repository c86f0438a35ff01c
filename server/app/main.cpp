// board-server: the board daemon.
#include <X11/Xlib.h>
#include <wx/app.h>
#include <wx/debug.h>

#include <cstdio>
#include <cstdlib>

#include "Log.h"
#include "ZynBoardApp.h"

wxIMPLEMENT_APP_NO_MAIN(CZynBoardApp);

namespace {

// Debian's toolkit has asserts on; the default handler opens a modal dialog, which would freeze
// the pointer. Log and carry on.
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
               const wxString& msg) {
  zlog::Error("assertion \"%s\" failed in %s (%s:%d): %s", cond.utf8_str().data(),
              func.utf8_str().data(), file.utf8_str().data(), line, msg.utf8_str().data());
}

bool DisplayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!DisplayAvailable()) {
    const char* name = getenv("DISPLAY");
    fprintf(stderr, "board-server: cannot open the X display \"%s\"; run it in a desktop session\n",
            name ? name : "");
    return 1;
  }
  wxSetAssertHandler(LogAssert);
  return wxEntry(argc, argv);
}
