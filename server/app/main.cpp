// board-server: the board daemon.
#include <X11/Xlib.h>
#include <wx/app.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BoardCatalog.h"
#include "InstallPaths.h"
#include "IoBackend.h"
#include "Log.h"
#include "PointerOutput.h"
#include "ToolSupport.h"
#include "Usage.h"
#include "ZynBoardApp.h"

namespace {

// The connection that found the display answering. It stays open until the toolkit has made its
// own: an X server that resets when its last client leaves (Xvfb without -noreset, a display
// manager's server) would otherwise be resetting just as the toolkit connects, and the toolkit
// gives up ("Unable to initialize GTK+").
Display* g_pDisplayProbe = nullptr;

void CloseDisplayProbe() {
  if (g_pDisplayProbe) XCloseDisplay(g_pDisplayProbe);
  g_pDisplayProbe = nullptr;
}

class CBoardServerApp : public CZynBoardApp {
 public:
  bool Initialize(int& argc, wxChar** argv) override {
    const bool ok = CZynBoardApp::Initialize(argc, argv);  // the toolkit connects here
    CloseDisplayProbe();
    return ok;
  }
};

}  // namespace

// wxIMPLEMENT_APP_NO_MAIN, spelled out: wxGetApp keeps the type the header declares.
CZynBoardApp& wxGetApp() { return *static_cast<CZynBoardApp*>(wxApp::GetInstance()); }
wxAppConsole* wxCreateApp() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "board-server");
  return new CBoardServerApp;
}
wxAppInitializer wxTheAppInitializer(static_cast<wxAppInitializerFunction>(wxCreateApp));

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  AnchorBoardListToCurrentFolder();
  // --help, --version, --list-boards ...: print and end, needing neither display nor board.
  const int status = usage::HandleArguments(argc, argv, stdout, stderr);
  if (status >= 0) return status;
  if (const char* sim = SimSocketPath())
    zlog::Message("BOARD_SIM_SOCKET is set: boards come from board-sim at %s; no hardware is used",
                  sim);
  const char* displayName = getenv("DISPLAY");
  if (displayName && *displayName) g_pDisplayProbe = XOpenDisplay(nullptr);
  const pointeroutput::Situation situation =
      pointeroutput::Observe(paths::InstallDir() + "/" + paths::ConfigFile(), g_pDisplayProbe != nullptr);
  // The toolkit needs a display of either kind: X, or a Wayland compositor.
  if (!g_pDisplayProbe && !situation.wayland) {
    fprintf(stderr, "board-server: cannot open the X display \"%s\" and this is no Wayland session; run it "
            "in a desktop session\n", displayName ? displayName : "");
    return 1;
  }
  const pointeroutput::Decision decision = pointeroutput::Decide(situation);
  for (const std::string& line : decision.log) zlog::Error("%s", line.c_str());
  if (decision.output == pointeroutput::Output::kNone) {
    fprintf(stderr, "board-server: no pointer output can be used (see the log above)\n");
    CloseDisplayProbe();
    return 1;
  }
  pointeroutput::SetCurrent(decision.output);
  zlog::Message("pointer output: %s (%s session)", pointeroutput::Name(),
                situation.wayland ? "Wayland" : "X11");
  // Debian's toolkit has asserts on; the default handler opens a modal dialog, which would
  // freeze the pointer. Log and carry on.
  toolsupport::InstallAssertHandler();
  return wxEntry(argc, argv);
}
