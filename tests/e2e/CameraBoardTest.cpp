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

#include "RigTest.h"
#include "ScreenShot.h"

namespace {

using rig::kHeight;
using rig::kWidth;
using rig::Pixel;

constexpr int kLinkPort = 9999;

Pixel ScreenOfSpot(double cx, double cy) { return rig::CameraPixel({cx, cy}); }

class CameraBoard : public RigTest {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    kLt.WriteRecord(tree);
  }

  bool Near(const PointerEvent& e, Pixel p) const {
    return e.kind == PointerEvent::kMotion && std::abs(e.x - p.x) <= kLt.tolerance && std::abs(e.y - p.y) <= kLt.tolerance;
  }

  // board-sim and board-server, the camera board plugged in and announced, its start-up over.
  // driver: how the camera's driver behaves (board-sim's "driver" line), empty for a plain one.
  void Start(const std::string& driver = std::string()) {
    rig::BoardFamily f = kLt;
    if (!driver.empty()) f.setup.push_back(driver);
    StartBoard(f);
  }

  void Send(const std::string& line) { ASSERT_TRUE(sim->SendLine(line)) << line; }

  // A spot moving along a path: each position is where the pointer goes, pressed; then the
  // touch ends with one release.
  void ExpectStroke(const std::vector<std::pair<double, double>>& path) {
    const size_t mark = pointer->Mark();
    for (size_t i = 0; i < path.size(); ++i) {
      const Pixel want = ScreenOfSpot(path[i].first, path[i].second);
      Send("spot " + std::to_string(path[i].first) + " " + std::to_string(path[i].second));
      ASSERT_GE(pointer->WaitFor([&](const PointerEvent& e) { return Near(e, want); }, 5000, mark), 0)
          << "point " << i << " expected near (" << want.x << ", " << want.y << ")\n" << Diagnostics(mark);
      EXPECT_TRUE(QueryPointer(rig.Display()).mask & Button1Mask) << "button 1 not held at point " << i;
    }
    Send("dark");
    ASSERT_GE(pointer->WaitButton(PointerEvent::kRelease, 1, 5000, mark), 0) << Diagnostics(mark);
    EXPECT_TRUE(rig.Button1ComesUp(2000)) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
    EXPECT_EQ(1, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
  }

  const rig::BoardFamily& kLt = rig::Family("LT");
};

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
    EXPECT_TRUE(rig.Button1ComesUp(2000)) << Diagnostics(mark);
    // Counted before the key's pending action runs (the back key's, after the double-press
    // time, releases button 1 again and clicks button 3).
    EXPECT_EQ(3 + c.clicks, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
    EXPECT_EQ(3 + c.clicks, pointer->Count(PointerEvent::kRelease, 1, mark)) << Diagnostics(mark);
    // Once per press; the latch is free again for the next key. (Nothing more arriving can only
    // be seen by waiting a while.)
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
    EXPECT_GE(events[i].x, lastX - kLt.tolerance) << "T went back at event " << i << "\n" << Diagnostics(mark);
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
    EXPECT_LE(v[3], prevX + kLt.tolerance) << "S went right at record " << moves;
    EXPECT_LE(nearPath({v[3], v[4]}, 150, 70, 214), 2 * kLt.tolerance) << "S left B's path at record " << moves;
    EXPECT_GT(nearPath({v[3], v[4]}, 90, 70, 214), 4 * kLt.tolerance) << "S on A's path at record " << moves;
    prevX = v[3];
  }
  EXPECT_EQ(1, downs);
  EXPECT_EQ(1, ups);
  EXPECT_GE(moves, 10);
  EXPECT_NEAR(bEnd.x, prevX, kLt.tolerance);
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
  env["DISPLAY"] = rig.Display();
  // The viewer watches the same simulated boards as the daemon.
  env["BOARD_SIM_SOCKET"] = rig.SimSocket() + ".watch";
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
  {
    // The viewer repaints until the spot is framed inside the scan window.
    std::unique_ptr<ScreenShot> shot;
    Box window, spot;
    WaitUntil(
        [&] {
          shot.reset(new ScreenShot(rig.Display()));
          window = FindColour(*shot, {0, 255, 0});
          spot = FindColour(*shot, {255, 0, 0});
          return shot->Ok() && window.Found() && spot.Found();
        },
        10000);
    const char* dir = getenv("E2E_SHOT_DIR");
    if (dir && *dir) rig.OnDisplay(std::string(XSHOT_BIN) + " " + dir + "/camera-view.png");
    ASSERT_TRUE(shot->Ok());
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
    EXPECT_GT(shot->CountNear(originX + 2 * 200 - 4, originY + 2 * 120 - 4, 8, 8, {255, 255, 255}, 90), 20);
  }
  // The daemon has let the camera go: the spot draws nothing meanwhile.
  EXPECT_EQ(0, pointer->Count(PointerEvent::kPress, 1, mark)) << Diagnostics(mark);
  Send("dark");

  const std::string id = rig.OnDisplay("xdotool search --onlyvisible --pid " + std::to_string(viewer.Pid()) + " | tail -1");
  ASSERT_FALSE(id.empty());
  rig.Keys(id, "Escape");
  EXPECT_EQ(0, viewer.Wait(10000)) << viewer.Output();
  EXPECT_NE(std::string::npos, viewer.Output().find("camera given back"));
  EXPECT_TRUE(app->WaitFor("#Zyn@Connect@StyleLT", 20000)) << Diagnostics();
  ASSERT_EQ("", kLt.settle(rig));
  ExpectStroke({{100, 80}, {120, 90}, {140, 100}});
}

}  // namespace
