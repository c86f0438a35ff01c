// board-server: the board daemon.
#include <X11/Xlib.h>
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>

#include "BoardCatalog.h"
#include "IoBackend.h"
#include "Log.h"
#include "ToolSupport.h"
#include "Usage.h"
#include "ZynBoardApp.h"

wxIMPLEMENT_APP_NO_MAIN(CZynBoardApp);

namespace {

bool DisplayAvailable() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  AnchorBoardListToCurrentFolder();
  // --help, --version, --list-boards ...: print and end, needing neither display nor board.
  const int status = usage::HandleArguments(argc, argv, stdout, stderr);
  if (status >= 0) return status;
  if (const char* sim = SimSocketPath())
    zlog::Message("BOARD_SIM_SOCKET is set: boards come from board-sim at %s; no hardware is used",
                  sim);
  if (!DisplayAvailable()) {
    const char* name = getenv("DISPLAY");
    fprintf(stderr, "board-server: cannot open the X display \"%s\"; run it in a desktop session\n",
            name ? name : "");
    return 1;
  }
  // Debian's toolkit has asserts on; the default handler opens a modal dialog, which would
  // freeze the pointer. Log and carry on.
  toolsupport::InstallAssertHandler();
  return wxEntry(argc, argv);
}
