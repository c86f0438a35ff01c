// idle-bench: what board-server costs while nothing happens, per thread, from the scheduler's
// counters over windows of SECONDS (default 20): wake-ups a second (stable on a loaded machine)
// and CPU share of one core (swings with the load; read it as a rough figure).
//
// Usage: idle-bench [SECONDS]
//
// Scenarios, each on a private Xvfb, against the goals:
//   no board                            at most 0.5 wake-ups/s and under 0.02 % of a core;
//   silent HID / serial board           at most 1 wake-up/s and under 0.05 % of a core;
//   camera board, dark scene            the same outside the camera's processing thread, which
//                                       wakes once a frame while it captures.
// The HID and serial boards are played by SimBoardPeer and stop answering after they are taken
// (a hung board, past the loss declaration); the camera board by board-sim. Run it on a private
// network namespace and /tmp (/work/isolate.sh or equivalent): it uses the local link's ports.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigXML.h"
#include "BenchProcess.h"
#include "SimBoardPeer.h"
#include "ThreadCounters.h"

namespace {

using benchproc::Spawn;
using benchproc::Stop;
using benchproc::ReadFile;

int CountText(const std::string& path, const std::string& text) {
  const std::string all = ReadFile(path);
  int n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

bool WaitForCount(const std::string& path, const std::string& text, int count, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (CountText(path, text) >= count) return true;
    usleep(20000);
  }
  return false;
}

std::string StartXvfb(pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  *pid = fork();
  if (*pid == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string num;
  pollfd p = {fds[0], POLLIN, 0};
  char c = 0;
  while (c != '\n' && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1)
    if (c >= '0' && c <= '9') num += c;
  close(fds[0]);
  return c == '\n' && !num.empty() ? ":" + num : "";
}

struct Goal {
  double wakeups;     // a second, all threads but the exempt one
  double cpuPercent;  // of a core, the same threads
};

// The simulator's socket reader stands in for the kernel's own delivery of reports and device
// events: a daemon on real boards has no such thread, so it is reported apart.
const char kSimThread[] = "board-simlink";

// The bare cost of a wake-up on this machine at this moment, measured beside the daemon in the
// same window: a process that does nothing but wake every 2 s (the pace of the start command to a
// lost board) and write 8 bytes to a socket. The daemon's CPU figures swing with the load; this
// one swings with them.
pid_t StartBareSleeper() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(sv[0]);
    const char bytes[8] = {static_cast<char>(0xCE)};
    for (;;) {
      poll(nullptr, 0, 2000);
      if (send(sv[1], bytes, sizeof bytes, MSG_DONTWAIT) < 0) {
        // The reader is gone or full: the wake-up is what is measured.
      }
    }
  }
  close(sv[1]);
  return pid;  // sv[0] stays open in this process, unread: the datagrams are dropped when full
}
pid_t g_Bare = -1;

// Measures one window and prints the threads and the verdict. `exempt` names a thread whose
// wake-ups follow the camera's frames and are reported apart.
bool Window(pid_t server, const char* label, int seconds, Goal goal, const char* exempt = kSimThread) {
  CThreadCounters before, after, bareBefore, bareAfter;
  before.Take(server);
  if (g_Bare > 0) bareBefore.Take(g_Bare);
  sleep(static_cast<unsigned>(seconds));
  after.Take(server);
  if (g_Bare > 0) bareAfter.Take(g_Bare);
  for (const auto& [tid, r] : bareAfter.Since(bareBefore))
    printf("    bare sleeper (baseline)    %8.2f wake-ups/s %8.4f %% of a core\n", r.wakeupsPerSecond, r.cpuPercent);
  double wake = 0, cpu = 0;
  for (const auto& [tid, r] : after.Since(before)) {
    const bool apart = r.name == kSimThread || (exempt && r.name.find(exempt) != std::string::npos);
    if (!apart) {
      wake += r.wakeupsPerSecond;
      cpu += r.cpuPercent;
    }
    if (r.wakeupsPerSecond > 0.01)
      printf("    thread %-7d %-16s %8.2f wake-ups/s %8.4f %% of a core%s\n", tid, r.name.c_str(),
             r.wakeupsPerSecond, r.cpuPercent, apart ? "  (apart)" : "");
  }
  const bool met = wake <= goal.wakeups && cpu < goal.cpuPercent;
  printf("  %-26s %8.2f wake-ups/s %8.4f %% of a core   goal <= %.1f/s, < %.2f %%: %s\n", label, wake, cpu,
         goal.wakeups, goal.cpuPercent, met ? "met" : "NOT MET");
  fflush(stdout);
  return met;
}

const Goal kNoBoard{0.5, 0.02};
const Goal kSilentBoard{1.0, 0.05};
constexpr int kLossSettleUs = 7000000;  // past the loss declaration (about 4.5 s of silence)

std::string MakeHome(const std::string& dir) {
  mkdir((dir + "/Config").c_str(), 0755);
  std::ofstream(dir + "/Config/config.xml") << ReadFile(BOARD_DEFAULT_CONFIG);
  CConfigXML cfg;
  if (cfg.Open((dir + "/Config/config.xml").c_str())) {
    cfg.SetInt("Global", "port", "num", 20000 + getpid() % 20000);
    cfg.Save();
  }
  return dir;
}

// The debug texts tell when a board was taken ("OnSend:#Zyn@IsStart", "StyleLT"); an idle daemon
// writes none.
std::vector<std::string> ServerEnv(const std::string& display, const std::string& dir) {
  return {"DISPLAY=" + display, "BOARD_DRIVER_HOME=" + dir, "BOARD_WHITEBOARD_RUN=" + dir + "/no-whiteboard",
          "BOARD_SIM_SOCKET=" + dir + "/board.sock", "BOARD_DRIVER_BOARDS=" PEN_BOARDS_XML, "BOARD_TRACE=Debug"};
}

// No board, then the silent HID and serial boards, on one server.
bool PenBoards(const std::string& display, const std::string& dir, int seconds) {
  const std::string log = dir + "/server.log";
  SimBoardPeer board(dir + "/board.sock");
  pid_t server = Spawn({BOARD_SERVER_BIN}, ServerEnv(display, dir), log);
  bool ok = board.WaitConnected(15000);
  if (!ok) fprintf(stderr, "idle-bench: board-server did not start:\n%s\n", ReadFile(log).c_str());
  bool met = ok;
  if (ok) {
    usleep(2000000);
    met = Window(server, "no board", seconds, kNoBoard) && met;
  }
  int arrivals = 0;
  for (const char* kind : {"hid", "serial"}) {
    if (!ok) break;
    if (!board.Plug(kind) || !WaitForCount(log, "OnSend:#Zyn@IsStart", ++arrivals, 15000)) {
      fprintf(stderr, "idle-bench: the %s board was not taken:\n%s\n", kind, ReadFile(log).c_str());
      ok = false;
      break;
    }
    board.SetAnswering(false);
    usleep(kLossSettleUs);
    const std::string label = std::string("silent ") + kind + " board";
    met = Window(server, label.c_str(), seconds, kSilentBoard) && met;
    board.Unplug();
    board.SetAnswering(true);
    usleep(1500000);
  }
  Stop(server);
  return ok && met;
}

// A camera board showing nothing, played by board-sim.
bool CameraBoard(const std::string& display, const std::string& dir, int seconds) {
  const std::string log = dir + "/camera-server.log", simLog = dir + "/sim.log";
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t sim = Spawn({BOARD_SIM_BIN, dir + "/camera.sock"}, {}, simLog, fds[0]);
  close(fds[0]);
  auto say = [&](const std::string& line) {
    const std::string l = line + "\n";
    return write(fds[1], l.data(), l.size()) == static_cast<ssize_t>(l.size());
  };
  bool ok = WaitForCount(simLog, "ready", 1, 10000);
  std::vector<std::string> env = ServerEnv(display, dir);
  env[3] = "BOARD_SIM_SOCKET=" + dir + "/camera.sock";
  pid_t server = ok ? Spawn({BOARD_SERVER_BIN}, env, log) : -1;
  ok = ok && WaitForCount(simLog, "connected", 1, 15000) && say("plug camera 1908:2311") && say("dark") &&
       WaitForCount(log, "StyleLT", 1, 15000);
  bool met = ok;
  if (!ok) {
    fprintf(stderr, "idle-bench: the camera board was not taken:\n%s\n", ReadFile(log).c_str());
  } else {
    usleep(3000000);  // past the camera's tuning and background learning
    met = Window(server, "camera board, dark", seconds, kSilentBoard, "camera") && met;
  }
  say("quit");
  close(fds[1]);
  Stop(server);
  Stop(sim);
  return ok && met;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? atoi(argv[1]) : 20;
  if (seconds < 1) {
    fprintf(stderr, "usage: idle-bench [SECONDS]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char dirTemplate[] = "/tmp/idle-bench.XXXXXX";
  const std::string dir = MakeHome(mkdtemp(dirTemplate));
  pid_t xvfb = -1;
  const std::string display = StartXvfb(&xvfb);
  bool met = false;
  if (display.empty()) {
    fprintf(stderr, "idle-bench: Xvfb did not start\n");
  } else {
    printf("board-server while idle, %d s windows (per-thread schedstat; CPU swings with the load)\n", seconds);
    g_Bare = StartBareSleeper();
    const bool pen = PenBoards(display, dir, seconds);
    const bool camera = CameraBoard(display, dir, seconds);
    met = pen && camera;
  }
  Stop(xvfb);
  Stop(g_Bare);
  const std::string cleanup = "rm -rf '" + dir + "'";
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "idle-bench: could not remove %s\n", dir.c_str());
  return met ? 0 : 1;
}
