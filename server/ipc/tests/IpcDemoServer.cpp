// The control-channel server with a pretend board, for driving the tools by hand or from
// end-to-end scripts. Prints "ready", then "command N V" for each work-thread command (a client
// leaving shows as "command 0 0" and "command 6 0"); reads lines from standard input: "fin" (or
// any text) is advised to the client as the work thread would, "quit" ends it.
// Usage: ipc_demo_server PORT
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/socket.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "RecordingBoardApp.h"
#include "ZynBoardDriverIPC.h"

namespace {
class PrintingApp : public RecordingBoardApp {
 public:
  bool WorkCommand(int number, int value) override {
    std::printf("command %d %d\n", number, value);
    return RecordingBoardApp::WorkCommand(number, value);
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ipc_demo_server PORT\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  wxApp::SetInstance(new wxAppConsole);
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv)) return 1;
  wxSocketBase::Initialize();
  PrintingApp app;
  app.working = true;
  SetBoardApp(&app);
  auto server = std::make_unique<CZynBoardDriverIPC>();
  if (!server->Create(std::atoi(argv[1]))) {
    std::printf("cannot listen\n");
    return 1;
  }
  std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
  std::thread input([&] {
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") server->Notify(line);
    wxAppConsole::GetInstance()->CallAfter([&] { loop->ScheduleExit(); });
  });
  std::printf("ready\n");
  loop->Run();
  input.join();
  loop.reset();
  server.reset();
  SetBoardApp(nullptr);
  wxSocketBase::Shutdown();
  wxEntryCleanup();
  return 0;
}
