// Test main: a console wx application around the tests, so that sockets and CallAfter work, and
// an assert handler that logs instead of stopping.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/socket.h>

#include <cstdio>

#include "EventPump.h"

namespace {
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
               const wxString& msg) {
  std::fprintf(stderr, "wx assert %s:%d %s: %s %s\n", file.utf8_str().data(), line,
               func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wxSetAssertHandler(LogAssert);
  wxApp::SetInstance(new wxAppConsole);
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) return 1;
  wxSocketBase::Initialize();
  const int rc = RUN_ALL_TESTS();
  PumpCleanup();
  wxSocketBase::Shutdown();
  wxEntryCleanup();
  return rc;
}
