// latency-bench: how long a pen report takes from the board's line to the X server's motion
// event, through board-server and through direct-inject (the shortest possible road), on a
// private Xvfb. Also the CPU time board-server spends on the reports.
//
// Usage: latency-bench [REPORTS [RATE_HZ]]     (defaults 2000 reports at 200 Hz)
//
// The board is a serial ETPD board played by SimBoardPeer: a report's send time is taken just
// before it is written to the pseudo-terminal. The arrival is taken by an XI2 client in this
// process when the X server delivers the raw motion event (CLOCK_MONOTONIC at receipt, in µs;
// the event's own time stamp, in ms, is printed as a cross-check).
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConfigXML.h"
#include "EtpdReport.h"
#include "SimBoardPeer.h"

namespace {

int64_t Now() { return SimBoardPeer::NowNs(); }

void SleepUntil(int64_t ns) {
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& outFile) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

// A private X server; the display name, or empty.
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
  // Up to the line end: Xvfb dies of SIGPIPE if the pipe closes before it wrote that.
  std::string num;
  pollfd p = {fds[0], POLLIN, 0};
  char c = 0;
  while (c != '\n' && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1)
    if (c >= '0' && c <= '9') num += c;
  close(fds[0]);
  return c == '\n' && !num.empty() ? ":" + num : "";
}

// Raw motion events as the X server delivers them to a client.
class MotionClock {
 public:
  struct Arrival {
    int64_t ns;          // CLOCK_MONOTONIC at receipt
    unsigned long time;  // the event's server time, ms
  };

  bool Start(const std::string& display) {
    m_pDisplay = XOpenDisplay(display.c_str());
    if (!m_pDisplay) return false;
    int event, error, major = 2, minor = 2;
    if (!XQueryExtension(m_pDisplay, "XInputExtension", &m_nOpcode, &event, &error) ||
        XIQueryVersion(m_pDisplay, &major, &minor) != Success)
      return false;
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(mask, XI_RawMotion);
    XIEventMask em{XIAllMasterDevices, static_cast<int>(sizeof mask), mask};
    XISelectEvents(m_pDisplay, DefaultRootWindow(m_pDisplay), &em, 1);
    XSync(m_pDisplay, False);
    m_Thread = std::thread([this] { Loop(); });
    return true;
  }

  ~MotionClock() {
    m_bStop = true;
    if (m_Thread.joinable()) m_Thread.join();
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Arrivals.clear();
  }

  std::vector<Arrival> Take() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Arrivals;
  }

 private:
  void Loop() {
    const int fd = ConnectionNumber(m_pDisplay);
    while (!m_bStop) {
      if (!XPending(m_pDisplay)) {
        pollfd p = {fd, POLLIN, 0};
        poll(&p, 1, 50);
        if (!XPending(m_pDisplay)) continue;
      }
      XEvent ev;
      XNextEvent(m_pDisplay, &ev);
      const int64_t at = Now();
      XGenericEventCookie* cookie = &ev.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != m_nOpcode) continue;
      if (!XGetEventData(m_pDisplay, cookie)) continue;
      if (cookie->evtype == XI_RawMotion) {
        auto* raw = static_cast<XIRawEvent*>(cookie->data);
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Arrivals.push_back({at, static_cast<unsigned long>(raw->time)});
      }
      XFreeEventData(m_pDisplay, cookie);
    }
  }

  Display* m_pDisplay = nullptr;
  int m_nOpcode = 0;
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false};
  std::mutex m_Mutex;
  std::vector<Arrival> m_Arrivals;
};

struct Stats {
  int sent = 0;
  int matched = 0;
  double p50 = 0, p99 = 0, max = 0;           // µs, receipt clock
  double p50ms = 0, p99ms = 0, maxms = 0;     // ms, server time stamp
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(q * v.size()));
  return v[std::min(v.size(), std::max<size_t>(i, 1)) - 1];
}

// The k-th report: a zig-zag that drifts down the screen, so every report moves the pointer.
std::vector<uint8_t> ReportAt(int k, uint8_t status) {
  int x = 3000 + (k % 2) * 300 + (k / 2 % 40) * 200;
  int y = 3000 + (k * 7) % 10000;
  return etpd::Report(etpd::kPen1, status, x, y);
}

// Sends `count` reports at `rateHz` through `send` (which returns the send time) and pairs each
// with the first motion that arrived after it.
Stats Measure(MotionClock& clock, int count, int rateHz,
              const std::function<int64_t(const std::vector<uint8_t>&)>& send) {
  clock.Clear();
  const int64_t period = 1000000000LL / rateHz;
  std::vector<int64_t> sentAt;
  const int64_t start = Now() + 50000000;
  for (int k = 0; k < count; ++k) {
    SleepUntil(start + k * period);
    sentAt.push_back(send(ReportAt(k, etpd::kTouch)));
  }
  usleep(300000);
  send(ReportAt(count - 1, etpd::kUp));
  usleep(200000);
  std::vector<MotionClock::Arrival> arrivals = clock.Take();
  Stats s;
  s.sent = count;
  std::vector<double> us, ms;
  size_t next = 0;
  for (int k = 0; k < count; ++k) {
    if (sentAt[k] < 0) continue;
    while (next < arrivals.size() && arrivals[next].ns < sentAt[k]) ++next;
    if (next >= arrivals.size()) break;
    // A motion that arrives after the following report left belongs to that one.
    if (k + 1 < count && arrivals[next].ns >= sentAt[k + 1]) continue;
    us.push_back((arrivals[next].ns - sentAt[k]) / 1000.0);
    ms.push_back(static_cast<double>(arrivals[next].time) - static_cast<double>(sentAt[k] / 1000000));
    ++next;
  }
  s.matched = static_cast<int>(us.size());
  s.p50 = Percentile(us, 0.50);
  s.p99 = Percentile(us, 0.99);
  s.max = Percentile(us, 1.0);
  s.p50ms = Percentile(ms, 0.50);
  s.p99ms = Percentile(ms, 0.99);
  s.maxms = Percentile(ms, 1.0);
  return s;
}

void Print(const char* name, const Stats& s) {
  printf("%-14s reports %5d  matched %5d  p50 %7.1f us  p99 %7.1f us  max %8.1f us"
         "   (server time: p50 %.0f ms, p99 %.0f ms, max %.0f ms)\n",
         name, s.sent, s.matched, s.p50, s.p99, s.max, s.p50ms, s.p99ms, s.maxms);
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoul(f);
    if (i == 15) stime = std::stoul(f);
  }
  return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

int FreePort() {
  // The kernel's next ephemeral port is as good as any; the server binds loopback only.
  return 20000 + getpid() % 20000;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 2000;
  const int rate = argc > 2 ? atoi(argv[2]) : 200;
  if (count < 10 || rate < 1) {
    fprintf(stderr, "usage: latency-bench [REPORTS [RATE_HZ]]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char dirTemplate[] = "/tmp/latency-bench.XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  pid_t xvfb = -1, server = -1, direct = -1;
  int rc = 1;
  do {
    const std::string display = StartXvfb(&xvfb);
    if (display.empty()) {
      fprintf(stderr, "latency-bench: Xvfb did not start\n");
      break;
    }
    // A throw-away install folder: the shipped configuration, no long-press right click.
    mkdir((dir + "/Config").c_str(), 0755);
    {
      std::ofstream(dir + "/Config/config.xml") << ReadFile(BOARD_DEFAULT_CONFIG);
      CConfigXML cfg;
      if (!cfg.Open((dir + "/Config/config.xml").c_str())) break;
      cfg.SetInt("Global", "port", "num", FreePort());
      cfg.SetInt("ZynBoardWorkETPD", "Constants", "LIMIT_COUNT", 0);
      cfg.Save();
    }
    MotionClock clock;
    if (!clock.Start(display)) {
      fprintf(stderr, "latency-bench: no XInput 2.2 on %s\n", display.c_str());
      break;
    }

    // board-server with a serial board.
    SimBoardPeer board(dir + "/board.sock");
    server = Spawn({BOARD_SERVER_BIN},
                   {"DISPLAY=" + display, "BOARD_DRIVER_HOME=" + dir,
                    "BOARD_WHITEBOARD_RUN=" + dir + "/no-whiteboard",
                    "BOARD_SIM_SOCKET=" + dir + "/board.sock"},
                   dir + "/server.log");
    if (!board.WaitConnected(15000) || !board.Plug("serial") || !board.WaitStartCommands(2, 15000)) {
      fprintf(stderr, "latency-bench: board-server did not take the board:\n%s\n",
                      ReadFile(dir + "/server.log").c_str());
      break;
    }
    usleep(300000);
    const double cpu0 = CpuSeconds(server);
    Stats viaServer = Measure(clock, count, rate, [&](const std::vector<uint8_t>& r) {
      return board.Report(r);
    });
    const double cpu = CpuSeconds(server) - cpu0;
    board.Unplug();
    usleep(1500000);
    Stop(server);
    server = -1;

    // direct-inject on a pseudo-terminal of its own.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) break;
    const std::string tty = ptsname(master);
    direct = Spawn({DIRECT_INJECT_BIN, tty}, {"DISPLAY=" + display}, dir + "/direct.log");
    if (!WaitForText(dir + "/direct.log", "READY", 10000)) {
      fprintf(stderr, "latency-bench: direct-inject did not start\n");
      break;
    }
    Stats viaDirect = Measure(clock, count, rate, [&](const std::vector<uint8_t>& r) {
      const int64_t t = Now();
      return write(master, r.data(), r.size()) == static_cast<ssize_t>(r.size()) ? t : -1;
    });
    close(master);

    printf("latency from the board's write to the X server's motion event, %d reports at %d Hz\n",
           count, rate);
    Print("board-server", viaServer);
    Print("direct-inject", viaDirect);
    printf("ratio board-server / direct-inject: p50 %.2f  p99 %.2f\n",
           viaDirect.p50 > 0 ? viaServer.p50 / viaDirect.p50 : 0,
           viaDirect.p99 > 0 ? viaServer.p99 / viaDirect.p99 : 0);
    printf("board-server CPU: %.3f s for %d reports = %.3f s per 10,000 reports\n", cpu, count,
           cpu * 10000.0 / count);
    rc = viaServer.matched > count * 9 / 10 && viaDirect.matched > count * 9 / 10 ? 0 : 1;
    if (rc) fprintf(stderr, "latency-bench: too many reports without a motion event\n");
  } while (false);
  Stop(direct);
  Stop(server);
  Stop(xvfb);
  std::string cleanup = "rm -rf '" + dir + "'";
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "latency-bench: could not remove %s\n", dir.c_str());
  return rc;
}
