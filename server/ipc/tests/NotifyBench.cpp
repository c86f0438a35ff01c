// Measures how long an advise takes from Notify on a work thread until a client has read it. The
// main thread runs the server's event loop as the daemon would; the "work thread" calls Notify and
// then, acting as the tool, waits in a blocking read for the advise. Prints median and 99th
// percentile.
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "BoardApp.h"
#include "EventPump.h"
#include "RecordingBoardApp.h"
#include "RawIpcClient.h"
#include "ZynBoardDriverIPC.h"

using Clock = std::chrono::steady_clock;

namespace {
bool ReadExactly(int fd, std::size_t n) {
  std::uint8_t buf[64];
  while (n > 0) {
    const ssize_t got = recv(fd, buf, std::min(n, sizeof buf), 0);
    if (got <= 0) return false;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxAppConsole);
  if (!wxEntryStart(argc, argv)) return 1;
  wxSocketBase::Initialize();
  RecordingBoardApp app;
  app.working = true;
  SetBoardApp(&app);
  const int port = 46000 + getpid() % 1000;
  auto server = std::make_unique<CZynBoardDriverIPC>();
  if (!server->Create(port)) return 1;

  RawIpcClient client;
  if (!client.Connect(port, "Orient") || !client.StartAdvise("9")) return 1;
  PumpCleanup();

  constexpr int kRounds = 1000;
  // code, item "9", format, data of four bytes
  constexpr std::size_t kAdviseBytes = 1 + 4 + 1 + 1 + 4 + 4;
  std::vector<double> us;
  us.reserve(kRounds);
  std::unique_ptr<wxEventLoopBase> loop(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
  bool ok = true;
  std::thread worker([&] {
    for (int i = 0; i < kRounds && ok; ++i) {
      const auto sent = Clock::now();
      server->Notify("fin");
      ok = ReadExactly(client.Fd(), kAdviseBytes);
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    wxAppConsole::GetInstance()->CallAfter([&] { loop->ScheduleExit(); });
  });
  loop->Run();
  worker.join();
  if (!ok) return 1;
  std::sort(us.begin(), us.end());
  std::printf("Notify -> advise read by client: median %.0f us, p99 %.0f us, max %.0f us (%d rounds)\n",
              us[us.size() / 2], us[us.size() * 99 / 100], us.back(), kRounds);
  loop.reset();
  server.reset();
  SetBoardApp(nullptr);
  wxSocketBase::Shutdown();
  wxEntryCleanup();
  return 0;
}
