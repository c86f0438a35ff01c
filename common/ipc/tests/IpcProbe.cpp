// A tool's control-channel client as a small program: connects to 127.0.0.1:PORT with TOPIC,
// sends a start-advise with ITEM and reports on standard output, one line each:
// "connected 0|1", "start 0|1", "data <item> <text>" and "advise <item>" per advise (the text up
// to its first NUL: "fin", a measured value), "disconnect" when the server drops
// the connection (then it ends). Ends by itself after 20 s.
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/socket.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>

#include "ControlClient.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ipc_probe PORT TOPIC ITEM\n");
    return 2;
  }
  wxApp::SetInstance(new wxAppConsole);
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv)) return 1;
  wxSocketBase::Initialize();
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
  wxEventLoopActivator active(loop.get());
  {
    MyClient client;
    ClientHandlers handlers;
    handlers.onAdviseData = [](const std::string& item, const std::string& data) {
      std::printf("data %s %s\n", item.c_str(), data.c_str());
    };
    handlers.onAdvise = [](const std::string& item) { std::printf("advise %s\n", item.c_str()); };
    handlers.onDisconnect = [&] {
      std::printf("disconnect\n");
      loop->ScheduleExit();
    };
    client.SetHandlers(handlers);
    const bool connected = client.Connect(ControlHost(), argv[1], argv[2]);
    std::printf("connected %d\n", connected);
    if (connected) {
      std::printf("start %d\n", client.StartAdvise(argv[3]));
      wxTimer limit;
      limit.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop->ScheduleExit(); });
      limit.StartOnce(20000);
      loop->Run();
    }
  }
  loop.reset();
  wxSocketBase::Shutdown();
  wxEntryCleanup();
  return 0;
}
