// latency-bench: how long a pen report takes from the board's line to the X server's motion
// event, through board-server and through direct-inject (the shortest possible road), on a
// private Xvfb, for each board style (pen boards ETPD, PS, PSD, UI; touch frames IR, IRX, DVT; and a
// camera board, LT, from the spot shown and from the frame's time stamp to the motion); the CPU
// time board-server spends per report; and what the daemon costs while idle, without a board and
// with a silent one.
//
// Usage: latency-bench [REPORTS [RATE_HZ [ROWS]]]   (defaults 2000 reports per style at 200 Hz;
//        ROWS: comma-separated style names, e.g. ETPD,UI,IR, and "uinput", "LT" (the camera),
//        "idle" (the idle daemon's share of a core); default all)
//
// Shared machines swing fivefold in CPU speed from one run to the next, so each style runs in
// short blocks that alternate with blocks of direct-inject at the same rate (PairedBlocks.h), and
// the line shows both, the ratios per pair of blocks, and the processor time and scheduler runs
// per report, which the load does not stretch.
// Run it alone on its loopback (it uses the local link's fixed ports): tests/support/isolated.sh
// or equivalent. direct-inject takes the road of the style it is compared with: a
// pseudo-terminal for the serial styles, the simulated HID link for the HID styles. The boards are played by SimBoardPeer (the PS, PSD and UI boards with the ids of
// the tests' catalogue); a report's send time is taken just before it leaves. The arrival is
// taken by an XI2 client in this process when the X server delivers the raw motion event.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <dirent.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConfigXML.h"
#include "EtpdReport.h"
#include "IrFrameReports.h"
#include "PairedBlocks.h"
#include "PenReports.h"
#include "BenchProcess.h"
#include "SimBoardPeer.h"
#include "BenchStyles.h"
#include "TouchReport.h"

namespace {

using benchproc::Spawn;
using benchproc::Stop;
using benchproc::ReadFile;
using benchproc::SleepUntil;

int64_t Now() { return SimBoardPeer::NowNs(); }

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
  using Arrival = MotionArrival;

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
        Arrival a;
        a.ns = at;
        const unsigned char* mask = raw->valuators.mask;
        if (raw->valuators.mask_len > 0 && XIMaskIsSet(mask, 0) && XIMaskIsSet(mask, 1)) {
          a.x = raw->valuators.values[0];
          a.y = raw->valuators.values[1];
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Arrivals.push_back(a);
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

// The frames a uinput pointer device was written, from the record of board-server's simulated
// uinput (BOARD_UINPUT_TWIN): the time stamp of each SYN_REPORT that closes a frame with a
// position. The kernel's device is written the same way (one write per event), so this is the
// daemon's part of the road; the compositor's is not in it.
class UinputRecordClock {
 public:
  explicit UinputRecordClock(std::string path) : m_Path(std::move(path)) {}
  void Clear() { m_Offset = ReadFile(m_Path).size(); }
  std::vector<MotionClock::Arrival> Take() {
    std::vector<MotionClock::Arrival> out;
    std::istringstream lines(ReadFile(m_Path).substr(m_Offset));
    std::string line;
    bool position = false;
    while (std::getline(lines, line)) {
      long long ns = 0;
      int type = -1, code = -1;
      if (sscanf(line.c_str(), "E %lld %d %d", &ns, &type, &code) != 3) continue;
      if (type == 3) position = true;  // EV_ABS
      if (type == 0 && position) {     // EV_SYN closing a frame with a position
        MotionArrival a;
        a.ns = static_cast<int64_t>(ns);
        out.push_back(a);
        position = false;
      }
    }
    return out;
  }

 private:
  std::string m_Path;
  size_t m_Offset = 0;
};


// The k-th report of a stroke: a zig-zag that drifts down the board, so every report moves the
// pointer (also through smoothing), in steps the UI board's jump filter believes.
std::vector<uint8_t> ReportAt(const BenchStyle& style, int k, bool touch) {
  const double f = style.rawMax / 16384;
  const double x = f * (3000 + (k % 2) * 300 + (k / 2 % 40) * 200);
  const double y = f * (3000 + (k * 7) % 10000);
  return style.report(x, y, touch);
}

struct Samples {
  int sent = 0;
  std::vector<double> us;  // latency per matched report, receipt clock
  double cpuNs = 0;        // CPU time of the process that handled the reports
  double P(double q) const { return Percentile(us, q); }
  double CpuPerReportUs() const { return sent ? cpuNs / 1000.0 / sent : 0; }
};

// CPU time of every thread of a process, in nanoseconds (per-thread schedstat, not 10 ms ticks).
double CpuNs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::istringstream in(ReadFile(dir + "/" + e->d_name + "/schedstat"));
      double ns = 0;
      if (in >> ns) total += ns;
    }
    closedir(d);
  }
  return total;
}

// What board-server tells the whiteboard application on the local link ("#Zyn@IsStart" once a
// board is taken), counted as the texts the daemon's log would show with its debug traces
// ("OnSend:" and the message), which stay off here so that they cost the reports nothing.
class LinkCounter {
 public:
  bool Start() {
    m_nFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(10000);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_nFd < 0 || bind(m_nFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    m_Thread = std::thread([this] {
      char buf[512];
      for (;;) {
        const ssize_t n = recv(m_nFd, buf, sizeof buf, 0);
        if (n < 0 || m_bStop) return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Said.push_back("OnSend:" + std::string(buf, static_cast<size_t>(n)));
      }
    });
    return true;
  }
  ~LinkCounter() {
    // A datagram socket's receive does not end on shutdown(): the last datagram is our own.
    m_bStop = true;
    if (m_nFd >= 0) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(10000);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      sendto(m_nFd, "", 0, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (m_Thread.joinable()) m_Thread.join();
    if (m_nFd >= 0) close(m_nFd);
  }
  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(std::count_if(m_Said.begin(), m_Said.end(),
                                          [&](const std::string& s) { return s.find(text) != std::string::npos; }));
  }

 private:
  int m_nFd = -1;
  std::atomic<bool> m_bStop{false};
  std::thread m_Thread;
  std::mutex m_Mutex;
  std::vector<std::string> m_Said;
};
LinkCounter g_Link;

int CountText(const std::string& path, const std::string& text) {
  const std::string all = ReadFile(path);
  int n = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
  return n;
}

bool WaitForCount(const std::string& path, const std::string& text, int count, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (CountText(path, text) >= count || g_Link.Count(text) >= count) return true;
    usleep(20000);
  }
  return false;
}

// Share of one core the process used over `seconds`.
double IdleShare(pid_t pid, int seconds) {
  const double before = CpuNs(pid);
  const int64_t t0 = Now();
  sleep(static_cast<unsigned>(seconds));
  return (CpuNs(pid) - before) / static_cast<double>(Now() - t0) * 100.0;
}

// One line per style: the pooled medians and 99th percentiles of both roads, the median of the
// ratios of medians over the pairs of blocks with its quartiles (how much a single block pair
// can move), and per report the processor time and scheduler runs: the daemon's threads, the
// simulator's reader inside it ("twin", the simulated HID road's own hop) and direct-inject.
void PrintStyle(const std::string& name, const PairedFigures& f) {
  const RoadFigures& s = f.server;
  const RoadFigures& d = f.direct;
  const double p99Ratio = d.P(0.99) > 0 ? s.P(0.99) / d.P(0.99) : 0;
  printf("%-18s reports %5d matched %5d  p50 %6.1f us  p99 %7.1f us  | direct-inject (same road) p50 %6.1f  p99 %7.1f"
         "  | pairs %3zu, ratio p50 %.2f (quartiles %.2f-%.2f)  p99 %.2f"
         "  | CPU us/report %.1f + twin %.1f, direct %.1f + twin %.1f  | runs/report %.2f + twin %.2f, direct %.2f + twin %.2f\n",
         name.c_str(), s.sent, static_cast<int>(s.us.size()), s.P(0.5), s.P(0.99), d.P(0.5), d.P(0.99),
         f.p50Ratios.size(), f.RatioQuantile(0.5), f.RatioQuantile(0.25), f.RatioQuantile(0.75), p99Ratio,
         s.CpuUs(), s.TwinCpuUs(), d.CpuUs(), d.TwinCpuUs(), s.RunsPerReport(), s.TwinRunsPerReport(), d.RunsPerReport(),
         d.TwinRunsPerReport());
  fflush(stdout);
}

bool MostMatched(const PairedFigures& f) {
  return static_cast<int>(f.server.us.size()) > f.server.sent * 9 / 10 &&
         static_cast<int>(f.direct.us.size()) > f.direct.sent * 9 / 10;
}

int FreePort() {
  // The kernel's next ephemeral port is as good as any; the server binds loopback only.
  return 20000 + getpid() % 20000;
}

// Blocks of 12 reports (60 ms at 200 Hz) with 10 ms for the last events: a style pauses about
// 85 ms while direct-inject has its turn, less than the shortest lift time-out (PSD, 100 ms).
constexpr int kBlockReports = 12;
constexpr int kBlockGapMs = 10;
constexpr int kBlocks = 8;  // the camera row's blocks
constexpr int kIdleSeconds = 10;

// The ETPD board over HID once more, with board-server's pointer output through uinput (the
// simulated device, whose record has the time each frame was written): the daemon's road from
// the board's write to the event written, in blocks alternating with direct-inject as above. The
// XTest rows end later, at the X server's delivery. Restarts board-server (into `server`).
bool UinputRow(pid_t& server, const std::string& display, SimBoardPeer& board,
               const std::string& dir, int count, int rate, BenchRoad& directRoad) {
  Stop(server);
  usleep(300000);  // the simulator sees the old connection close
  const std::string log = dir + "/server-uinput.log";
  const std::string record = dir + "/uinput.record";
  server = Spawn({BOARD_SERVER_BIN},
                 {"DISPLAY=" + display, "BOARD_DRIVER_HOME=" + dir, "BOARD_WHITEBOARD_RUN=" + dir + "/no-whiteboard",
                  "BOARD_SIM_SOCKET=" + dir + "/board.sock", "BOARD_OUTPUT=uinput", "BOARD_UINPUT_TWIN=" + record},
                 log);
  const int taken = g_Link.Count("OnSend:#Zyn@IsStart") + 1;
  if (!board.WaitConnected(15000) || !board.Plug("hid") || !WaitForCount(log, "OnSend:#Zyn@IsStart", taken, 15000)) {
    fprintf(stderr, "latency-bench: board-server over uinput did not take the board:\n%s\n", ReadFile(log).c_str());
    return false;
  }
  usleep(500000);
  const BenchStyle& style = benchstyles::kStyles[1];  // ETPD over HID
  UinputRecordClock clock(record);
  BenchRoad viaServer{[&](int k, bool touch) { return ReportAt(style, k, touch); },
                      [&](const std::vector<uint8_t>& r) { return board.Report(r); }, [&] { clock.Clear(); },
                      [&] { return clock.Take(); }, server};
  const PairedFigures f = CPairedBlocks(kBlockReports, rate, kBlockGapMs).Run(viaServer, directRoad, count);
  printf("latency from the board's write to the uinput event written (simulated device):\n");
  PrintStyle("ETPD (hid) uinput", f);
  board.Unplug();
  return MostMatched(f);
}

// A camera board played by board-sim: a spot that moves 4 camera pixels (24 screen pixels) every
// third frame period, each move written to board-sim just before the time is taken; the motion
// that answers it is the first at the spot's new place. The simulated camera in board-server makes
// a frame every 11.1 ms (90 a second), so a move waits up to a frame period for the frame that
// shows it: the first line shows the whole road and what it takes beyond the frame period, the
// second the road from the frame's time stamp on (the camera's delivery), from board-server's
// LTWork trace of each frame with a spot.
constexpr double kCameraPeriodUs = 1e6 / 90;

// A processed frame with a spot, as board-server's LTWork trace tells it: the camera driver's
// time stamp, the end of the wait for it and when it was taken (CLOCK_MONOTONIC, ns), and where
// the first spot lies (camera pixels).
struct FrameTrace {
  int64_t stampNs = 0, wokeNs = 0, takenNs = 0;
  double x = 0, y = 0;
};

// The frames traced in the log from *offset on; moves *offset past the last whole line.
std::vector<FrameTrace> FrameTraces(const std::string& log, size_t* offset) {
  const std::string all = ReadFile(log);
  std::vector<FrameTrace> out;
  size_t at = *offset;
  for (size_t end = all.find('\n', at); end != std::string::npos; at = end + 1, end = all.find('\n', at)) {
    const size_t f = all.find("frame stamp ", at);
    if (f == std::string::npos || f > end) continue;
    FrameTrace t;
    long long s = 0, w = 0, k = 0;
    if (sscanf(all.c_str() + f, "frame stamp %lld woke %lld taken %lld spot %lf %lf", &s, &w, &k, &t.x, &t.y) != 5)
      continue;
    t.stampNs = s;
    t.wokeNs = w;
    t.takenNs = k;
    out.push_back(t);
  }
  *offset = at;
  return out;
}

bool CameraRow(pid_t& server, const std::string& display, const std::string& dir, int count, MotionClock& clock) {
  Stop(server);
  server = -1;
  usleep(300000);
  // Board (tenths of a camera pixel) = screen x 10/6 across, x 10/4.5 down: a spot at camera
  // pixel (cx, cy) draws at screen (6 cx, 4.5 cy).
  {
    CConfigXML cfg;
    if (!cfg.Open((dir + "/Config/config.xml").c_str())) return false;
    cfg.SetInt("ZynBoardWorkLT", "coordinate", "dotNum", 9);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double tx = 1920 * 0.04 + 1920 * 0.46 * i, ty = 1080 * 0.04 + 1080 * 0.46 * j;
        char pair[64];
        snprintf(pair, sizeof pair, "(%f,%f)", tx * 10 / 6, ty * 10 / 4.5);
        cfg.SetString("ZynBoardWorkLT", "coordinate", ("dot" + std::to_string(i * 3 + j)).c_str(), pair);
      }
    cfg.Save();
  }
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string simLog = dir + "/camera-sim.log", log = dir + "/camera-server.log";
  pid_t sim = Spawn({BOARD_SIM_BIN, dir + "/camera.sock"}, {}, simLog, fds[0]);
  close(fds[0]);
  auto say = [&](const std::string& line) {
    const std::string l = line + "\n";
    const int64_t t = Now();
    return write(fds[1], l.data(), l.size()) == static_cast<ssize_t>(l.size()) ? t : -1;
  };
  const int taken = g_Link.Count("StyleLT") + 1;
  bool ok = WaitForText(simLog, "ready", 10000);
  if (ok)
    server = Spawn({BOARD_SERVER_BIN},
                   {"DISPLAY=" + display, "BOARD_DRIVER_HOME=" + dir, "BOARD_WHITEBOARD_RUN=" + dir + "/no-whiteboard",
                    "BOARD_SIM_SOCKET=" + dir + "/camera.sock", "BOARD_DRIVER_BOARDS=" PEN_BOARDS_XML,
                    "BOARD_TRACE=LTWork"},
                   log);
  ok = ok && WaitForText(simLog, "connected", 15000) && say("plug camera 1908:2311") >= 0 &&
       WaitForCount(log, "StyleLT", taken, 15000);
  if (!ok) fprintf(stderr, "latency-bench: the camera board was not taken:\n%s\n", ReadFile(log).c_str());
  usleep(3000000);  // past the camera's tuning and background learning
  auto cameraX = [](int k) { return 60 + 4 * (k % 50); };
  constexpr double kCameraY = 120;
  Samples viaServer;
  // From the frame's time stamp on: to the motion event, and its parts.
  std::vector<double> fromFrame, toWoken, woken, toMotion;
  size_t logOffset = 0;
  const int64_t period = 3 * static_cast<int64_t>(kCameraPeriodUs * 1000);
  for (int b = 0; ok && b < kBlocks; ++b) {
    clock.Clear();
    const int n = count / kBlocks;
    std::vector<int64_t> sentAt;
    const double cpu0 = CpuNs(server);
    const int64_t start = Now() + 20000000;
    for (int k = 0; k < n; ++k) {
      SleepUntil(start + k * period);
      sentAt.push_back(say("spot " + std::to_string(cameraX(k)) + " " + std::to_string(kCameraY)));
    }
    usleep(100000);
    say("dark");
    usleep(300000);
    viaServer.cpuNs += CpuNs(server) - cpu0;
    viaServer.sent += n;
    const std::vector<MotionClock::Arrival> arrivals = clock.Take();
    const std::vector<FrameTrace> frames = FrameTraces(log, &logOffset);
    size_t next = 0;
    for (int k = 0; k < n; ++k) {
      if (sentAt[k] < 0) continue;
      while (next < arrivals.size() && arrivals[next].ns < sentAt[k]) ++next;
      const int64_t end = k + 1 < n ? sentAt[k + 1] : sentAt[k] + period;
      for (size_t i = next; i < arrivals.size() && arrivals[i].ns < end; ++i) {
        if (std::fabs(arrivals[i].x - 6.0 * cameraX(k)) > 8) continue;
        viaServer.us.push_back((arrivals[i].ns - sentAt[k]) / 1000.0);
        next = i + 1;
        // The frame that moved it: the first taken after the move that shows the spot there.
        for (const FrameTrace& f : frames) {
          if (f.takenNs < sentAt[k] || std::fabs(f.x - cameraX(k)) > 1.0) continue;
          if (f.takenNs > arrivals[i].ns || f.stampNs <= 0) break;
          fromFrame.push_back((arrivals[i].ns - f.stampNs) / 1000.0);
          toWoken.push_back((f.wokeNs - f.stampNs) / 1000.0);
          woken.push_back((f.takenNs - f.wokeNs) / 1000.0);
          toMotion.push_back((arrivals[i].ns - f.takenNs) / 1000.0);
          break;
        }
        break;
      }
    }
  }
  if (ok) {
    // The frames come every period whatever the moves do, so a move waits 0 to one period for
    // its frame: the fastest move is the road from frame to motion alone, and the median less half
    // a period estimates its median.
    const double fastest = viaServer.us.empty() ? 0 : *std::min_element(viaServer.us.begin(), viaServer.us.end());
    printf("latency from a spot shown to the camera to the X server's motion event (camera board, 90 frames/s,\n"
           "a move every 3 frames; CPU is the daemon's per move, 3 frames processed):\n");
    printf("%-12s moves %5d matched %5d  p50 %7.1f us  p99 %7.1f us  CPU %6.1f us/move  | fastest %6.1f us,"
           " p50 less half a frame period %6.1f us  | goal p50 <= period + 1 ms (%.1f us): %s\n",
           "LT (camera)", viaServer.sent, static_cast<int>(viaServer.us.size()), viaServer.P(0.5), viaServer.P(0.99),
           viaServer.CpuPerReportUs(), fastest, viaServer.P(0.5) - kCameraPeriodUs / 2, kCameraPeriodUs + 1000,
           viaServer.P(0.5) <= kCameraPeriodUs + 1000 ? "met" : "NOT MET");
    // The simulated camera draws a frame when it is dequeued (a real one has it drawn when it
    // becomes readable): that drawing sits between the wake-up and the frame taken.
    const double beyondDrawing = Percentile(fromFrame, 0.5) - Percentile(woken, 0.5);
    printf("%-12s frames %4zu  delivery to motion p50 %7.1f us  p99 %7.1f us  | p50 of its parts: stamp to wake-up"
           " %6.1f, wake-up to frame taken (the twin draws it) %6.1f, taken to motion %6.1f  | less the drawing"
           " %6.1f us, goal < 1000 us: %s\n",
           "LT (camera)", fromFrame.size(), Percentile(fromFrame, 0.5), Percentile(fromFrame, 0.99),
           Percentile(toWoken, 0.5), Percentile(woken, 0.5), Percentile(toMotion, 0.5), beyondDrawing,
           beyondDrawing < 1000 ? "met" : "NOT MET");
    fflush(stdout);
  }
  say("quit");
  close(fds[1]);
  Stop(server);
  server = -1;
  Stop(sim);
  return ok && static_cast<int>(viaServer.us.size()) > viaServer.sent * 9 / 10;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 2000;
  const int rate = argc > 2 ? atoi(argv[2]) : 200;
  const std::string only = argc > 3 ? "," + std::string(argv[3]) + "," : "";
  auto wanted = [&](const char* name) { return only.empty() || only.find("," + std::string(name) + ",") != std::string::npos; };
  if (count < kBlocks * 10 || rate < 1) {
    fprintf(stderr, "usage: latency-bench [REPORTS [RATE_HZ [ROWS]]]   (REPORTS at least %d)\n", kBlocks * 10);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  if (!g_Link.Start()) fprintf(stderr, "latency-bench: UDP port 10000 is taken; run it on a loopback of its own\n");
  char dirTemplate[] = "/tmp/latency-bench.XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  const std::string log = dir + "/server.log";
  pid_t xvfb = -1, server = -1, direct = -1, directHid = -1;
  int rc = 1;
  do {
    const std::string display = StartXvfb(&xvfb);
    if (display.empty()) {
      fprintf(stderr, "latency-bench: Xvfb did not start\n");
      break;
    }

    // A throw-away install folder: the shipped configuration without the long-press right click.
    mkdir((dir + "/Config").c_str(), 0755);
    {
      std::ofstream(dir + "/Config/config.xml") << ReadFile(BOARD_DEFAULT_CONFIG);
      CConfigXML cfg;
      if (!cfg.Open((dir + "/Config/config.xml").c_str())) break;
      cfg.SetInt("Global", "port", "num", FreePort());
      for (const BenchStyle& s : benchstyles::kStyles) {
        cfg.SetInt(s.section, "Constants", "LIMIT_COUNT", 0);
        cfg.SetInt(s.section, "Constants", "LIMIT_MOVE", 0);
      }
      cfg.Save();
    }
    MotionClock clock;
    if (!clock.Start(display)) {
      fprintf(stderr, "latency-bench: no XInput 2.2 on %s\n", display.c_str());
      break;
    }

    SimBoardPeer board(dir + "/board.sock");
    server = Spawn({BOARD_SERVER_BIN},
                   {"DISPLAY=" + display, "BOARD_DRIVER_HOME=" + dir,
                    "BOARD_WHITEBOARD_RUN=" + dir + "/no-whiteboard",
                    "BOARD_SIM_SOCKET=" + dir + "/board.sock",
                    "BOARD_DRIVER_BOARDS=" PEN_BOARDS_XML ":" BENCH_DATA_DIR "/touch-ir.xml:" BENCH_DATA_DIR
                    "/two-point-frames.xml"},
                   log);
    if (!board.WaitConnected(15000)) {
      fprintf(stderr, "latency-bench: board-server did not start:\n%s\n", ReadFile(log).c_str());
      break;
    }
    usleep(1000000);
    if (wanted("idle")) {
      printf("idle daemon, no board:     %.3f %% of a core over %d s\n", IdleShare(server, kIdleSeconds),
             kIdleSeconds);
      fflush(stdout);
    }

    // direct-inject on a pseudo-terminal of its own, for the whole run.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) break;
    const std::string tty = ptsname(master);
    direct = Spawn({DIRECT_INJECT_BIN, tty}, {"DISPLAY=" + display}, dir + "/direct.log");
    if (!WaitForText(dir + "/direct.log", "READY", 10000)) {
      fprintf(stderr, "latency-bench: direct-inject did not start\n");
      break;
    }
    auto sendDirect = [&](const std::vector<uint8_t>& r) {
      const int64_t t = Now();
      return write(master, r.data(), r.size()) == static_cast<ssize_t>(r.size()) ? t : -1;
    };
    const BenchStyle& etpd = benchstyles::kStyles[0];
    BenchRoad directRoad{[&](int k, bool touch) { return ReportAt(etpd, k, touch); }, sendDirect,
                         [&] { clock.Clear(); }, [&] { return clock.Take(); }, direct};
    // The same program on the simulated HID road that board-server's HID boards take (the
    // simulator's socket and its reader thread): the HID styles' yardstick.
    SimBoardPeer directBoard(dir + "/direct.sock");
    directHid = Spawn({DIRECT_INJECT_BIN, "--hid"}, {"DISPLAY=" + display, "BOARD_SIM_SOCKET=" + dir + "/direct.sock"},
                      dir + "/direct-hid.log");
    if (!directBoard.WaitConnected(10000) || !directBoard.Plug("hid") ||
        !WaitForText(dir + "/direct-hid.log", "READY", 10000)) {
      fprintf(stderr, "latency-bench: direct-inject on the HID road did not start\n");
      break;
    }
    const BenchStyle& etpdHid = benchstyles::kStyles[1];
    BenchRoad directHidRoad{[&](int k, bool touch) { return ReportAt(etpdHid, k, touch); },
                            [&](const std::vector<uint8_t>& r) { return directBoard.Report(r); },
                            [&] { clock.Clear(); }, [&] { return clock.Take(); }, directHid};

    printf("latency from the board's write to the X server's motion event, %d reports per style at %d Hz,\n"
           "in blocks of %d alternating with blocks of direct-inject\n", count, rate, kBlockReports);
    bool ok = true;
    int arrivals = 0;
    for (const BenchStyle& style : benchstyles::kStyles) {
      if (!wanted(style.name)) continue;
      board.ForgetRules();
      if (style.irModel)
        for (const std::string& rule : irframe::ModelRules(BENCH_DATA_DIR, style.irModel)) board.AddRule(rule);
      const bool plugged = style.vendorId ? board.PlugIds(style.kind, style.vendorId, style.productId)
                                          : board.Plug(style.kind);
      if (!plugged || !WaitForCount(log, "OnSend:#Zyn@IsStart", ++arrivals, 15000)) {
        fprintf(stderr, "latency-bench: board-server did not take the %s board:\n%s\n", style.name,
                ReadFile(log).c_str());
        ok = false;
        break;
      }
      usleep(500000);
      BenchRoad viaServer{[&](int k, bool touch) { return ReportAt(style, k, touch); },
                          [&](const std::vector<uint8_t>& r) { return style.raw ? board.RawReport(r) : board.Report(r); },
                          [&] { clock.Clear(); }, [&] { return clock.Take(); }, server};
      const bool hid = std::string(style.kind) == "hid";
      const PairedFigures f =
          CPairedBlocks(kBlockReports, rate, kBlockGapMs).Run(viaServer, hid ? directHidRoad : directRoad, count);
      PrintStyle(std::string(style.name) + " (" + style.kind + ")", f);
      ok = ok && MostMatched(f);
      board.Unplug();
      usleep(1500000);
    }
    board.ForgetRules();

    // Boards that are plugged in but send nothing, not even an answer to the start command: the
    // work thread waits on its reads.
    for (const char* kind : {"hid", "serial"}) {
      if (!wanted("idle")) break;
      if (!board.Plug(kind) || !WaitForCount(log, "OnSend:#Zyn@IsStart", ++arrivals, 15000)) {
        fprintf(stderr, "latency-bench: the silent %s board was not taken\n", kind);
        ok = false;
        break;
      }
      board.SetAnswering(false);
      usleep(6000000);  // past the loss declaration, into the steady silent state
      printf("idle daemon, silent board: %.3f %% of a core over %d s (%s board)\n",
             IdleShare(server, kIdleSeconds), kIdleSeconds, kind);
      fflush(stdout);
      board.Unplug();
      board.SetAnswering(true);
      usleep(1500000);
    }
    if (wanted("uinput")) ok = UinputRow(server, display, board, dir, count, rate, directHidRoad) && ok;
    // The camera's moves come three frame periods apart: at most 400 of them (13 s).
    if (wanted("LT"))
      ok = CameraRow(server, display, dir, std::min(count, 400), clock) && ok;
    close(master);
    rc = ok ? 0 : 1;
    if (rc) fprintf(stderr, "latency-bench: a style was not taken or too many reports had no motion event\n");
  } while (false);
  Stop(direct);
  Stop(directHid);
  Stop(server);
  Stop(xvfb);
  std::string cleanup = "rm -rf '" + dir + "'";
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "latency-bench: could not remove %s\n", dir.c_str());
  return rc;
}
