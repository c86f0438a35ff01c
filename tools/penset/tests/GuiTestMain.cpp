// Test main for tests of windows: a GUI application (needs an X display, see with-xvfb.sh),
// image handlers, and an assert handler that logs instead of stopping.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/socket.h>

#include "EventPump.h"
#include "ToolSupport.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  toolsupport::InstallAssertHandler();
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) return 1;
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  wxSocketBase::Initialize();
  const int rc = RUN_ALL_TESTS();
  PumpCleanup();
  wxSocketBase::Shutdown();
  wxEntryCleanup();
  return rc;
}
