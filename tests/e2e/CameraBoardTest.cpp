// The camera board (LT style) as a user meets it: board-server on a private X server takes a
// camera board that board-sim plays (a simulated camera inside the server shows the spots the
// script asks for), and a fake whiteboard application listens on the local link.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "InstallTree.h"
#include "PointerLog.h"
#include "ScreenShot.h"
#include "Sockets.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kWhiteboardPort = 10000;
constexpr int kLinkPort = 9999;
constexpr const char* kPlug = "plug camera 1908:2311";
// The spot's centroid and the truncations on the way (tenths of a camera pixel, then pixels).
constexpr int kTolerance = 4;

struct Pixel {
  int x, y;
};

// The camera sees the board at an angle: screen -> board (tenths of a camera pixel) is
// projective, so only the per-cell projective transforms give back the screen everywhere.
const double kH[3][3] = {{1.3, 0.1, 300}, {0.05, 1.6, 200}, {0.00012, 0.00005, 1}};

void Apply(const double m[3][3], double x, double y, double& ox, double& oy) {
  const double w = m[2][0] * x + m[2][1] * y + m[2][2];
  ox = (m[0][0] * x + m[0][1] * y + m[0][2]) / w;
  oy = (m[1][0] * x + m[1][1] * y + m[1][2]) / w;
}

// Where a spot at camera pixel (cx, cy) should put the pointer.
Pixel ScreenOfSpot(double cx, double cy) {
  const double(&a)[3][3] = kH;
  double inv[3][3];
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
    }
  double sx = 0, sy = 0;
  Apply(inv, cx * 10, cy * 10, sx, sy);
  return {static_cast<int>(sx), static_cast<int>(sy)};
}

int Target(int side, int i) { return static_cast<int>(side * 0.92 / 2 * i + side * 0.04); }

bool Near(const PointerEvent& e, Pixel p) {
  return e.kind == PointerEvent::kMotion && std::abs(e.x - p.x) <= kTolerance &&
         std::abs(e.y - p.y) <= kTolerance;
}

class CameraBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.Ok());
    ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(FreeTcpPort())));
    // The 9-point calibration: each target's board position under the camera's view.
    ASSERT_TRUE(tree.Set("ZynBoardWorkLT", "coordinate", "dotNum", "9"));
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double bx = 0, by = 0;
        Apply(kH, Target(kWidth, i), Target(kHeight, j), bx, by);
        char pair[64];
        snprintf(pair, sizeof pair, "(%f,%f)", bx, by);
        ASSERT_TRUE(tree.Set("ZynBoardWorkLT", "coordinate", "dot" + std::to_string(i * 3 + j), pair));
      }
    }
    app.reset(new UdpPeer(kWhiteboardPort));
    ASSERT_TRUE(app->Ok()) << "UDP port " << kWhiteboardPort << " is taken";
    pointer.reset(new PointerLog(x.Display()));
    ASSERT_TRUE(pointer->Ok()) << x.Display() << ": " << pointer->Output();
  }

  std::string SimSocket() const { return tree.Home() + "/board.sock"; }

  std::map<std::string, std::string> ServerEnv() const {
    auto env = tree.Env();
    env["DISPLAY"] = x.Display();
    env["BOARD_SIM_SOCKET"] = SimSocket();
    env["BOARD_DRIVER_BOARDS"] = std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data/pen-boards.xml";
    return env;
  }

  // board-sim and board-server, the camera board plugged in and announced, its start-up over.
  // driver: how the camera's driver behaves (board-sim's "driver" line), empty for a plain one.
  void Start(const std::string& driver = std::string()) {
    sim.reset(new ChildProcess({BOARD_SIM_BIN, SimSocket()}));
    ASSERT_NE(std::string::npos, sim->WaitFor("ready\n", 10000)) << sim->Output();
    server.reset(new ChildProcess({BOARD_SERVER_BIN}, ServerEnv()));
    ASSERT_NE(std::string::npos, sim->WaitFor("connected\n", 15000)) << server->Output();
    if (!driver.empty()) Send(driver);
    Plug();
  }

  void Plug() {
    Send(kPlug);
    EXPECT_TRUE(app->WaitFor("#Zyn@Connect@StyleLT", 15000)) << Diagnostics();
    WaitStartupFrames();
  }

  // The image processing tunes the camera and learns the background from its first frames; a
  // spot shown then becomes background and is never seen again. Probe spots along the top row of
  // the board (never used below), each at a new place, answer once the processing is past them.
  void WaitStartupFrames() {
    usleep(1500000);
    for (int attempt = 0; attempt < 20; ++attempt) {
      const double px = 36 + 9 * attempt, py = 30;
      const Pixel probe = ScreenOfSpot(px, py);
      const size_t mark = pointer->Mark();
      Send("spot " + std::to_string(px) + " " + std::to_string(py));
      auto nearProbe = [&](const PointerEvent& e) { return Near(e, probe); };
      int at = pointer->WaitFor(nearProbe, 700, mark);
      const bool seen = at >= 0;
      // Lit for at least three frames: a shorter tap stays open and would join the first run of
      // a key code shown soon after (how soon, in frames, depends on how fast the build runs).
      for (int frame = 1; frame < 3 && at >= 0; ++frame)
        at = pointer->WaitFor(nearProbe, 3000, static_cast<size_t>(at) + 1);
      Send("dark");
      if (seen) {
        ASSERT_GE(at, 0) << "the probe spot was not seen for three frames\n" << Diagnostics(mark);
        ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 3000, mark), 0) << Diagnostics(mark);
        usleep(200000);
        return;
      }
      usleep(300000);
    }
    FAIL() << "the camera board never drew\n" << Diagnostics();
  }

  void Send(const std::string& line) { ASSERT_TRUE(sim->SendLine(line)) << line; }

  std::string Diagnostics(size_t from = 0) {
    std::string text = "pointer events:\n" + pointer->Describe(from);
    text += "link datagrams:";
    for (const std::string& d : app->Seen()) text += " [" + d + "]";
    if (sim) text += "\nboard-sim (tail):\n" + Tail(sim->Output());
    if (server) text += "\nserver output (tail):\n" + Tail(server->Output());
    return text;
  }
  static std::string Tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

  // A spot moving along a path: each position is where the pointer goes, pressed; then the
  // touch ends with one release.
  void ExpectStroke(const std::vector<std::pair<double, double>>& path) {
    const size_t mark = pointer->Mark();
    for (size_t i = 0; i < path.size(); ++i) {
      const Pixel want = ScreenOfSpot(path[i].first, path[i].second);
      Send("spot " + std::to_string(path[i].first) + " " + std::to_string(path[i].second));
      ASSERT_GE(pointer->WaitFor([&](const PointerEvent& e) { return Near(e, want); }, 5000, mark), 0)
          << "point " << i << " expected near (" << want.x << ", " << want.y << ")\n" << Diagnostics(mark);
      EXPECT_TRUE(QueryPointer(x.Display()).mask & Button1Mask) << "button 1 not held at point " << i;
    }
    Send("dark");
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    usleep(150000);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
  }

  Xvfb x{kWidth, kHeight};
  InstallTree tree;
  std::unique_ptr<UdpPeer> app;
  std::unique_ptr<PointerLog> pointer;
  std::unique_ptr<ChildProcess> sim;
  std::unique_ptr<ChildProcess> server;
};

// Every position of the stroke lies where the projective calibration puts the spot (a bilinear
// interpolation of the same nine points is off by several pixels in the cells' middles).
TEST_F(CameraBoard, MovingSpotDrawsWhereTheCalibrationSays) {
  Start();
  std::vector<std::pair<double, double>> path;
  for (int i = 0; i < 8; ++i) path.push_back({70.0 + 17.5 * i, 60.0 + 9.25 * i});
  ExpectStroke(path);
}

// Cameras as real ones behave draw the same strokes: one whose YUYV rows are padded and that
// delivers every third frame short, and one that offers only MJPEG at this size, which the
// server gets as RGB24 through the video library.
TEST_F(CameraBoard, APaddedCameraThatDropsShortFramesDrawsWhereTheCalibrationSays) {
  Start("driver yuyv pad 64 short 3");
  std::vector<std::pair<double, double>> path;
  for (int i = 0; i < 5; ++i) path.push_back({80.0 + 20 * i, 70.0 + 10 * i});
  ExpectStroke(path);
  EXPECT_NE(std::string::npos, server->WaitFor("short frames are counted", 2000)) << Diagnostics();
}

TEST_F(CameraBoard, AnMjpegOnlyCameraDrawsThroughTheLibrarysRgb24) {
  Start("driver mjpeg");
  EXPECT_NE(std::string::npos, server->WaitFor("frames come as RGB24", 2000)) << Diagnostics();
  std::vector<std::pair<double, double>> path;
  for (int i = 0; i < 5; ++i) path.push_back({80.0 + 20 * i, 70.0 + 10 * i});
  ExpectStroke(path);
}

// The pen's keys: the blink code shown by the camera sends the key's action to the whiteboard
// application; the front key also clicks where the pen is.
TEST_F(CameraBoard, PenKeyBlinkSendsTheKeysActionAndTheFrontKeyClicks) {
  struct Case {
    const char* key;
    const char* action;
    int clicks;
  };
  const Case cases[] = {{"front", "elfc", 1}, {"back", "elbc", 0}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const size_t mark = pointer->Mark();
    Send(std::string("key ") + c.key + " 150 110");
    EXPECT_TRUE(app->WaitFor(c.action, 5000)) << Diagnostics(mark);
    // The code's three lit runs are three short touches; then nothing stays pressed.
    EXPECT_TRUE(pointer->WaitCount(PointerEvent::kRelease, 1, 3 + c.clicks, 5000, mark)) << Diagnostics(mark);
    usleep(300000);
    EXPECT_FALSE(QueryPointer(x.Display()).mask & Button1Mask) << Diagnostics(mark);
    EXPECT_EQ(3 + c.clicks, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
    EXPECT_EQ(3 + c.clicks, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
    // Once per press; the latch is free again for the next key.
    EXPECT_FALSE(app->WaitFor(c.action, 500)) << "a second " << c.action << "\n" << Diagnostics(mark);
  }
}

// Dual mode: pointer T is the system pointer, pointer S goes to the application's second-user
// port; two fingers that pass each other keep their pointers.
TEST_F(CameraBoard, DualModeFollowsEachFingerAcrossACrossing) {
  Start();
  TcpListener second;
  ASSERT_GT(second.Port(), 0);
  ASSERT_TRUE(app->SendTo(kLinkPort, "#Zyn@StartDual@" + std::to_string(second.Port())));
  ASSERT_TRUE(second.Accept(5000)) << Diagnostics();
  const size_t mark = pointer->Mark();
  // Finger A moves right along camera row 90, finger B left along row 150; they pass at x 142.
  // Small steps: a spot that jumps far between frames is a new touch to the camera.
  for (int k = 0; k <= 48; ++k) {
    const double ax = 70 + 3.0 * k, bx = 214 - 3.0 * k;
    Send("spots " + std::to_string(ax) + " 90 " + std::to_string(bx) + " 150");
    const Pixel want = ScreenOfSpot(ax, 90);
    ASSERT_GE(pointer->WaitFor([&](const PointerEvent& e) { return Near(e, want); }, 5000, mark), 0)
        << "T at step " << k << " expected near (" << want.x << ", " << want.y << ")\n" << Diagnostics(mark);
  }
  Send("dark");
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
  // T followed A all the way: its motions only go right.
  int lastX = -1;
  std::vector<PointerEvent> events = pointer->Events();
  for (size_t i = mark; i < events.size(); ++i) {
    if (events[i].kind != PointerEvent::kMotion) continue;
    EXPECT_GE(events[i].x, lastX - kTolerance) << "T went back at event " << i << "\n" << Diagnostics(mark);
    lastX = events[i].x;
  }
  // S's records: down, moves to the left along B's path (not A's), up.
  auto nearPath = [](const Pixel& p, double row, double from, double to) {
    int best = 1 << 30;
    for (double cx = from; cx <= to; cx += 0.5) {
      const Pixel q = ScreenOfSpot(cx, row);
      best = std::min(best, std::max(std::abs(q.x - p.x), std::abs(q.y - p.y)));
    }
    return best;
  };
  int downs = 0, ups = 0, moves = 0, prevX = 1 << 30;
  const Pixel bEnd = ScreenOfSpot(214 - 3.0 * 48, 150);
  for (;;) {
    std::string bytes = second.ReadExactly(20, 1500);
    if (bytes.size() != 20u) break;
    int32_t v[5];
    memcpy(v, bytes.data(), sizeof v);
    if (v[2] == 0) ++downs;
    if (v[2] == 2) ++ups;
    if (v[2] != 1) continue;
    ++moves;
    EXPECT_LE(v[3], prevX + kTolerance) << "S went right at record " << moves;
    EXPECT_LE(nearPath({v[3], v[4]}, 150, 70, 214), 2 * kTolerance) << "S left B's path at record " << moves;
    EXPECT_GT(nearPath({v[3], v[4]}, 90, 70, 214), 4 * kTolerance) << "S on A's path at record " << moves;
    prevX = v[3];
  }
  EXPECT_EQ(1, downs);
  EXPECT_EQ(1, ups);
  EXPECT_GE(moves, 10);
  EXPECT_NEAR(bEnd.x, prevX, kTolerance);
}

// A camera that stops delivering frames: a finger on it is released, the whiteboard application
// hears the board is gone, and when frames flow again (the stream reopened by itself, no replug)
// it hears the board is back and a stroke draws.
TEST_F(CameraBoard, AStalledCameraIsReportedGoneAndComesBackByItself) {
  Start();
  const size_t mark = pointer->Mark();
  const Pixel at = ScreenOfSpot(150, 120);
  Send("spot 150 120");
  ASSERT_GE(pointer->WaitFor([&](const PointerEvent& e) { return Near(e, at); }, 5000, mark), 0) << Diagnostics(mark);
  ASSERT_GE(pointer->WaitButton(PointerEvent::kPress, 1, 2000, mark), 0) << Diagnostics(mark);
  Send("stall 1500");
  // Nothing stays pressed while the camera is silent.
  ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 4000, mark), 0) << Diagnostics(mark);
  EXPECT_TRUE(app->WaitFor("#Zyn@DisConnect@StyleLT", 4000)) << Diagnostics();
  Send("dark");
  EXPECT_TRUE(app->WaitFor("#Zyn@Connect@StyleLT", 8000)) << Diagnostics();
  std::vector<std::pair<double, double>> path = {{100, 80}, {120, 90}, {140, 100}};
  ExpectStroke(path);
}

// Runs a shell command on the display; its output, trimmed.
std::string OnDisplay(const std::string& display, const std::string& command) {
  const std::string line = "DISPLAY=" + display + " timeout 30 sh -c '" + command + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The bounding box of the pixels near a colour.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool Found() const { return x1 >= 0; }
};
Box FindColour(const ScreenShot& shot, Rgb colour) {
  Box b;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) {
      const Rgb p = shot.At(x, y);
      if (std::abs(p.r - colour.r) > 30 || std::abs(p.g - colour.g) > 30 || std::abs(p.b - colour.b) > 30) continue;
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
  return b;
}

// camera-view borrows the camera: the daemon lets the board go, the viewer shows the camera's
// picture with the spot the simulated camera shows (framed red, where the camera put it) inside
// the calibration's scan window (green); when it closes, the daemon finds the board again and the
// pen draws.
TEST_F(CameraBoard, CameraViewShowsTheSpotAndGivesTheCameraBack) {
  Start();
  auto env = tree.Env();
  env["DISPLAY"] = x.Display();
  // The viewer watches the same simulated boards as the daemon.
  env["BOARD_SIM_SOCKET"] = SimSocket() + ".watch";
  ChildProcess viewer({CAMERA_VIEW_BIN}, env);
  EXPECT_TRUE(app->WaitFor("#Zyn@DisConnect@StyleLT", 15000)) << viewer.Output() << Diagnostics();
  ASSERT_NE(std::string::npos, viewer.WaitFor("camera-view: streaming", 20000)) << viewer.Output() << Diagnostics();
  ASSERT_NE(std::string::npos, viewer.WaitFor("camera-view: ready", 20000)) << viewer.Output();
  const size_t mark = pointer->Mark();
  Send("spot 200 120");
  const size_t at = viewer.WaitFor("camera-view: spots (", 10000);
  ASSERT_NE(std::string::npos, at) << viewer.Output();
  int sx = 0, sy = 0;
  ASSERT_EQ(2, sscanf(viewer.Output().c_str() + at, "%d,%d", &sx, &sy)) << viewer.Output();
  EXPECT_NEAR(sx, 200, 2);
  EXPECT_NEAR(sy, 120, 2);
  usleep(400000);  // a few repaints
  {
    const char* dir = getenv("E2E_SHOT_DIR");
    if (dir && *dir) OnDisplay(x.Display(), std::string(XSHOT_BIN) + " " + dir + "/camera-view.png");
    ScreenShot shot(x.Display());
    ASSERT_TRUE(shot.Ok());
    const Box window = FindColour(shot, {0, 255, 0});
    const Box spot = FindColour(shot, {255, 0, 0});
    ASSERT_TRUE(window.Found()) << "no scan window drawn";
    ASSERT_TRUE(spot.Found()) << "no spot framed";
    EXPECT_LT(spot.x1 - spot.x0, 60) << "one spot, framed closely";
    // The scan window printed by the viewer places the picture on the screen (2 screen pixels
    // per camera pixel): the red frame's middle is where the camera put the spot.
    int ws[4] = {0, 0, 0, 0};
    const size_t w = viewer.Output().find("camera-view: scan window ");
    ASSERT_NE(std::string::npos, w) << viewer.Output();
    ASSERT_EQ(4, sscanf(viewer.Output().c_str() + w, "camera-view: scan window %d..%d %d..%d", &ws[0], &ws[1],
                        &ws[2], &ws[3]));
    const int originX = window.x0 + 1 - 2 * ws[0], originY = window.y0 + 1 - 2 * ws[2];
    EXPECT_NEAR((spot.x0 + spot.x1) / 2, originX + 2 * 200, 6) << spot.x0 << ".." << spot.x1 << " origin " << originX;
    EXPECT_NEAR((spot.y0 + spot.y1) / 2, originY + 2 * 120, 6) << spot.y0 << ".." << spot.y1 << " origin " << originY;
    // The spot itself is lit in the picture.
    EXPECT_GT(shot.CountNear(originX + 2 * 200 - 4, originY + 2 * 120 - 4, 8, 8, {255, 255, 255}, 90), 20);
  }
  // The daemon has let the camera go: the spot draws nothing meanwhile.
  EXPECT_EQ(0, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  Send("dark");

  const std::string id = OnDisplay(x.Display(), "xdotool search --onlyvisible --pid " + std::to_string(viewer.Pid()) + " | tail -1");
  ASSERT_FALSE(id.empty());
  OnDisplay(x.Display(), "xdotool windowfocus --sync " + id + " key Escape");
  EXPECT_EQ(0, viewer.Wait(10000)) << viewer.Output();
  EXPECT_NE(std::string::npos, viewer.Output().find("camera given back"));
  EXPECT_TRUE(app->WaitFor("#Zyn@Connect@StyleLT", 20000)) << Diagnostics();
  WaitStartupFrames();
  ExpectStroke({{100, 80}, {120, 90}, {140, 100}});
}

}  // namespace
