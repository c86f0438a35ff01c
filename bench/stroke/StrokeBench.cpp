// stroke-bench: how faithfully every family draws. The same strokes (a star, a circle, loops of
// joined-up writing; slow and fast) go through each style's reports, played by SimBoardPeer,
// and board-server into XTest on a private Xvfb; the pointer's path as an X client sees it is
// compared with the pen's true path:
//   tail   how far from the pen's last reported position the button went up (px): measured
//          against where the daemon itself puts that raw point (a short touch there afterwards:
//          its press lands on the converted point unsmoothed), so the pixel grid and the
//          bench's estimate of the conversion do not enter it;
//   worst, mean   distance of the drawn points (button down) from the true path (px);
//   corner overshoot   for the star, how far the drawn points (and the jittered reports) ran
//          past each point of the star along the direction they came in (px);
//   rest   the pointer's wander while the pen is held still, against the jitter put in (px RMS).
// Geometry: a 2 m board across a 1920 px screen (0.96 px/mm); reports at 200 a second; slow is
// 0.25 m/s, fast 1 m/s. Gaussian jitter of JITTER_PX (default 1.0 px, about 1 mm: an assumed
// figure, no board's jitter was measured here) is added to every report.
//
// Usage: stroke-bench [JITTER_PX [STYLES]]   (STYLES: comma-separated names, default all)
// Run it on a private network namespace and /tmp (tests/support/isolated.sh): it uses the local
// link's ports.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchStyles.h"
#include "ConfigXML.h"
#include "IrFrameReports.h"
#include "PointerTrace.h"
#include "BenchProcess.h"
#include "SimBoardPeer.h"
#include "StrokePaths.h"

namespace {

using benchproc::Spawn;
using benchproc::Stop;
using benchproc::ReadFile;
using benchproc::SleepUntil;

using strokepaths::Pt;

constexpr int kRateHz = 200;
constexpr double kPxPerMm = 1920.0 / 2000.0;
constexpr int kRestReports = 200;  // one second held still; the second half is measured

int64_t Now() { return SimBoardPeer::NowNs(); }

bool WaitForCount(const std::string& path, const std::string& text, int count, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    const std::string all = ReadFile(path);
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    if (n >= count) return true;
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
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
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

// Raw board position <-> screen pixel, per axis, as the style's default mapping has it (found
// by short touches across the board, so whatever the conversion does in between is taken as it
// is).
struct Mapping {
  double ax = 0, bx = 1, ay = 0, by = 1;  // screen = a + b * raw
  double RawX(double sx) const { return (sx - ax) / bx; }
  double RawY(double sy) const { return (sy - ay) / by; }
};

// Least squares: y = a + b x.
bool Fit(const std::vector<double>& x, const std::vector<double>& y, double& a, double& b) {
  const double n = x.size();
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
  double sxx = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
  if (sxx <= 0 || sxy == 0) return false;
  b = sxy / sxx;
  a = my - b * mx;
  return true;
}

class CStrokeRig {
 public:
  CStrokeRig(SimBoardPeer& board, CPointerTrace& trace, const BenchStyle& style)
      : m_Board(board), m_Trace(trace), m_Style(style) {}

  bool Send(double rawX, double rawY, bool touch) {
    const std::vector<uint8_t> r = m_Style.report(rawX, rawY, touch);
    return (m_Style.raw ? m_Board.RawReport(r) : m_Board.Report(r)) >= 0;
  }

  // Sends the raw points at the report rate; returns each send time.
  std::vector<int64_t> Play(const std::vector<Pt>& raw) {
    std::vector<int64_t> at;
    const int64_t period = 1000000000LL / kRateHz, start = Now() + 20000000;
    for (size_t k = 0; k < raw.size(); ++k) {
      SleepUntil(start + static_cast<int64_t>(k) * period);
      at.push_back(Now());
      Send(raw[k].x, raw[k].y, true);
    }
    return at;
  }

  // Lifts at the last point and waits for the button to go up.
  bool Lift(Pt rawLast) {
    usleep(1000000 / kRateHz);
    Send(rawLast.x, rawLast.y, false);
    const bool released = m_Trace.WaitRelease(2000);
    usleep(150000);  // a style whose lift comes by time-out, and what follows it
    return released;
  }

  // Where the daemon itself puts a raw point: the pointer's position when a short touch there
  // presses the button (a press lands where the pen touched, before any smoothing).
  bool PressAt(Pt raw, Pt& at) {
    m_Trace.Clear();
    Play(std::vector<Pt>(5, raw));
    if (!Lift(raw)) return false;
    for (const CPointerTrace::Event& e : m_Trace.Take())
      if (e.kind == CPointerTrace::Event::kPress) {
        at = {e.x, e.y};
        return true;
      }
    return false;
  }

  // A straight line through where the daemon puts seven raw points across the board (whole raw
  // units, as the reports carry them): its conversion truncates to whole pixels, so two points
  // alone would tilt the line by up to a pixel over the strokes; the fit takes the truncation's
  // mean with it.
  bool FindMapping(Mapping& m) {
    const double r = m_Style.rawMax;
    std::vector<double> raw, sx, sy;
    for (int i = 2; i <= 8; ++i) {
      const double q = std::round(0.1 * i * r);
      Pt at;
      if (!PressAt({q, q}, at)) return false;
      raw.push_back(q);
      sx.push_back(at.x);
      sy.push_back(at.y);
    }
    return Fit(raw, sx, m.ax, m.bx) && Fit(raw, sy, m.ay, m.by);
  }

 private:
  SimBoardPeer& m_Board;
  CPointerTrace& m_Trace;
  const BenchStyle& m_Style;
};

struct StrokeFigures {
  bool ok = false;
  double tail = 0, worst = 0, mean = 0;
  double penWorst = 0, penMean = 0;  // the jittered reports themselves against the true path
  bool corners = false;              // the stroke has corners (the star's points)
  double overshoot = 0, penOvershoot = 0;
};

// How far points near a corner ran past it, along the direction the stroke came in (px; 0 when
// none did). Only points within kCornerReach of the corner count: further on, other strokes of
// the shape pass the line.
constexpr double kCornerReach = 40;
double Overshoot(const std::vector<Pt>& line, const std::vector<Pt>& points) {
  double worst = 0;
  for (size_t i = 1; i + 1 < line.size(); ++i) {
    const Pt c = line[i], from = line[i - 1];
    const double len = std::hypot(c.x - from.x, c.y - from.y);
    const double ux = (c.x - from.x) / len, uy = (c.y - from.y) / len;
    for (const Pt& p : points)
      if (std::hypot(p.x - c.x, p.y - c.y) <= kCornerReach)
        worst = std::max(worst, (p.x - c.x) * ux + (p.y - c.y) * uy);
  }
  return worst;
}

StrokeFigures DrawStroke(CStrokeRig& rig, CPointerTrace& trace, const Mapping& map, const std::string& shape,
                         double mmPerSecond, double jitterPx, unsigned seed) {
  const std::vector<Pt> line = strokepaths::Shape(shape);
  const std::vector<Pt> pen = strokepaths::Sample(line, mmPerSecond * kPxPerMm / kRateHz);
  strokepaths::CJitter jitter(seed);
  std::vector<Pt> raw, reported;
  StrokeFigures f;
  f.corners = shape == "star";
  for (const Pt& p : pen) {
    // Whole raw units, as the reports carry them; the pen's pixel is what that unit maps to.
    const Pt r{std::round(map.RawX(p.x + jitter.Next(jitterPx))), std::round(map.RawY(p.y + jitter.Next(jitterPx)))};
    raw.push_back(r);
    reported.push_back({map.ax + map.bx * r.x, map.ay + map.by * r.y});
    const double d = strokepaths::DistanceTo(line, reported.back());
    f.penWorst = std::max(f.penWorst, d);
    f.penMean += d / pen.size();
  }
  trace.Clear();
  rig.Play(raw);
  if (!rig.Lift(raw.back())) return f;
  const std::vector<CPointerTrace::Event> events = trace.Take();
  // Where the daemon puts the last report's raw point: the tail is measured against that pixel,
  // in the daemon's own conversion, not against the bench's estimate of it.
  Pt last{0, 0};
  if (!rig.PressAt(raw.back(), last)) return f;
  bool down = false;
  double sum = 0;
  int n = 0;
  std::vector<Pt> drawn;
  for (const CPointerTrace::Event& e : events) {
    if (e.kind == CPointerTrace::Event::kPress) down = true;
    if (e.kind == CPointerTrace::Event::kRelease && down) {
      f.tail = std::hypot(e.x - last.x, e.y - last.y);
      f.ok = true;
      break;
    }
    if (e.kind != CPointerTrace::Event::kMotion || !down) continue;
    const double d = strokepaths::DistanceTo(line, {e.x, e.y});
    f.worst = std::max(f.worst, d);
    drawn.push_back({e.x, e.y});
    sum += d;
    ++n;
  }
  f.mean = n ? sum / n : 0;
  if (f.corners) {
    f.overshoot = Overshoot(line, drawn);
    f.penOvershoot = Overshoot(line, reported);
  }
  return f;
}

// RMS distance from their mean of the pointer's positions at each report of the held touch's
// second half, and of the jittered positions put in.
bool Rest(CStrokeRig& rig, CPointerTrace& trace, const Mapping& map, double jitterPx, double& in, double& out) {
  strokepaths::CJitter jitter(7);
  std::vector<Pt> px, raw;
  for (int k = 0; k < kRestReports; ++k) {
    px.push_back({960 + jitter.Next(jitterPx), 540 + jitter.Next(jitterPx)});
    raw.push_back({map.RawX(px.back().x), map.RawY(px.back().y)});
  }
  trace.Clear();
  const std::vector<int64_t> sent = rig.Play(raw);
  usleep(20000);
  const std::vector<CPointerTrace::Event> events = trace.Take();
  rig.Lift(raw.back());
  auto rms = [](const std::vector<Pt>& v) {
    double mx = 0, my = 0;
    for (const Pt& p : v) mx += p.x / v.size(), my += p.y / v.size();
    double s = 0;
    for (const Pt& p : v) s += ((p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my)) / v.size();
    return std::sqrt(s);
  };
  std::vector<Pt> held, put;
  size_t e = 0;
  Pt at{-1, -1};
  for (int k = 0; k < kRestReports; ++k) {
    // The pointer just before the next report left: what report k made of it.
    const int64_t until = k + 1 < kRestReports ? sent[k + 1] : Now();
    for (; e < events.size() && events[e].ns < until; ++e)
      if (events[e].kind == CPointerTrace::Event::kMotion) at = {events[e].x, events[e].y};
    if (k >= kRestReports / 2 && at.x >= 0) {
      held.push_back(at);
      put.push_back(px[k]);
    }
  }
  if (held.size() < kRestReports / 4) return false;
  in = rms(put);
  out = rms(held);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double jitterPx = argc > 1 ? atof(argv[1]) : 1.0;
  const std::string only = argc > 2 ? "," + std::string(argv[2]) + "," : "";
  signal(SIGPIPE, SIG_IGN);
  char dirTemplate[] = "/tmp/stroke-bench.XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  pid_t xvfb = -1, server = -1;
  int rc = 1;
  do {
    const std::string display = StartXvfb(&xvfb);
    if (display.empty()) {
      fprintf(stderr, "stroke-bench: Xvfb did not start\n");
      break;
    }
    // The shipped configuration without the long-press right click, which a slow stroke could
    // otherwise trigger.
    mkdir((dir + "/Config").c_str(), 0755);
    std::ofstream(dir + "/Config/config.xml") << ReadFile(BOARD_DEFAULT_CONFIG);
    {
      CConfigXML cfg;
      if (!cfg.Open((dir + "/Config/config.xml").c_str())) break;
      cfg.SetInt("Global", "port", "num", 20000 + getpid() % 20000);
      for (const BenchStyle& s : benchstyles::kStyles) {
        cfg.SetInt(s.section, "Constants", "LIMIT_COUNT", 0);
        cfg.SetInt(s.section, "Constants", "LIMIT_MOVE", 0);
      }
      cfg.Save();
    }
    CPointerTrace trace;
    if (!trace.Start(display)) {
      fprintf(stderr, "stroke-bench: no XInput 2.2 on %s\n", display.c_str());
      break;
    }
    SimBoardPeer board(dir + "/board.sock");
    const std::string log = dir + "/server.log";
    server = Spawn({BOARD_SERVER_BIN},
                   {"DISPLAY=" + display, "BOARD_DRIVER_HOME=" + dir, "BOARD_WHITEBOARD_RUN=" + dir + "/none",
                    "BOARD_SIM_SOCKET=" + dir + "/board.sock", "BOARD_TRACE=Debug",
                    "BOARD_DRIVER_BOARDS=" PEN_BOARDS_XML ":" BENCH_DATA_DIR "/touch-ir.xml:" BENCH_DATA_DIR
                    "/two-point-frames.xml"},
                   log);
    if (!board.WaitConnected(15000)) {
      fprintf(stderr, "stroke-bench: board-server did not start:\n%s\n", ReadFile(log).c_str());
      break;
    }
    printf("Strokes through each family and board-server into XTest; jitter %.1f px RMS per axis put in;\n"
           "2 m board on 1920 px, %d reports/s, slow 0.25 m/s, fast 1 m/s.\n\n", jitterPx, kRateHz);
    printf("| Family | Stroke | Speed | Tail loss at lift (px) | Worst deviation (px) | Mean deviation (px) |"
           " Reports' own worst / mean (px) | Corner overshoot, drawn / reports' own (px) |\n"
           "|---|---|---|---|---|---|---|---|\n");
    fflush(stdout);
    std::vector<std::string> rest;
    bool ok = true;
    int arrivals = 0;
    for (const BenchStyle& style : benchstyles::kStyles) {
      if (std::string(style.kind) == "hid" && std::string(style.name) == "ETPD") continue;  // ETPD once
      if (!only.empty() && only.find("," + std::string(style.name) + ",") == std::string::npos) continue;
      board.ForgetRules();
      if (style.irModel)
        for (const std::string& rule : irframe::ModelRules(BENCH_DATA_DIR, style.irModel)) board.AddRule(rule);
      const bool plugged = style.vendorId ? board.PlugIds(style.kind, style.vendorId, style.productId)
                                          : board.Plug(style.kind);
      if (!plugged || !WaitForCount(log, "OnSend:#Zyn@IsStart", ++arrivals, 15000)) {
        fprintf(stderr, "stroke-bench: board-server did not take the %s board\n", style.name);
        ok = false;
        break;
      }
      usleep(500000);
      CStrokeRig rig(board, trace, style);
      Mapping map;
      if (!rig.FindMapping(map)) {
        fprintf(stderr, "stroke-bench: %s: the pointer did not follow the probe touches\n", style.name);
        ok = false;
      } else {
        unsigned seed = 1;
        for (const char* shape : {"star", "circle", "script"}) {
          for (double speed : {250.0, 1000.0}) {
            const StrokeFigures f = DrawStroke(rig, trace, map, shape, speed, jitterPx, seed++);
            if (!f.ok) {
              printf("| %s | %s | %s | no release seen | | | | |\n", style.name, shape, speed < 500 ? "slow" : "fast");
              ok = false;
              continue;
            }
            char corner[64] = "-";
            if (f.corners) snprintf(corner, sizeof corner, "%.1f / %.1f", f.overshoot, f.penOvershoot);
            printf("| %s | %s | %s | %.1f | %.1f | %.1f | %.1f / %.1f | %s |\n", style.name, shape,
                   speed < 500 ? "slow" : "fast", f.tail, f.worst, f.mean, f.penWorst, f.penMean, corner);
            fflush(stdout);
          }
        }
        double in = 0, out = 0;
        char line[200];
        if (Rest(rig, trace, map, jitterPx, in, out) && out < 0.01)
          snprintf(line, sizeof line, "| %s | %.2f | %.2f (the pointer stood still) | all |", style.name, in, out);
        else if (out > 0)
          snprintf(line, sizeof line, "| %s | %.2f | %.2f | %.1fx |", style.name, in, out, in / out);
        else
          snprintf(line, sizeof line, "| %s | held touch not measured | | |", style.name);
        rest.push_back(line);
      }
      board.Unplug();
      usleep(1500000);
    }
    printf("\n| Family | Jitter put in at rest (px RMS) | Left at rest (px RMS) | Reduced |\n|---|---|---|---|\n");
    for (const std::string& r : rest) printf("%s\n", r.c_str());
    rc = ok ? 0 : 1;
  } while (false);
  Stop(server);
  Stop(xvfb);
  const std::string cleanup = "rm -rf '" + dir + "'";
  if (system(cleanup.c_str()) != 0) fprintf(stderr, "stroke-bench: could not remove %s\n", dir.c_str());
  return rc;
}
