// CMouseCtrlLinux against a real X server (run under tests/e2e/with-xvfb.sh): xi2-observer
// reports what the server processed, XQueryPointer where the pointer is.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "MouseCtrlLinux.h"

namespace {

// The observer as a child process whose standard output we read line by line.
class Observer {
 public:
  // The child writes to the pipe as its standard output. The parent closes its own write end, so
  // that read reports the end of the stream if the observer exits, and Line then returns at once.
  Observer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_Pid = fork();
    if (m_Pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(XI2_OBSERVER, XI2_OBSERVER, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    m_Fd = fds[0];
  }
  ~Observer() {
    // The check matters: kill with a pid of -1 would signal every process the test may signal.
    if (m_Pid > 0) {
      kill(m_Pid, SIGTERM);
      waitpid(m_Pid, nullptr, 0);
    }
    if (m_Fd >= 0) close(m_Fd);
  }

  // The next line, or "" when none came within the safety limit (a hung server, not a timing).
  std::string Line() {
    // One deadline covers the whole call, so pieces of an unfinished line do not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      size_t nl = m_Buf.find('\n');
      // A single read may bring several lines; the rest stay in m_Buf for the next call.
      if (nl != std::string::npos) {
        std::string line = m_Buf.substr(0, nl);
        m_Buf.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (m_Fd < 0 || left.count() <= 0) return "";
      pollfd p = {m_Fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      ssize_t n = read(m_Fd, chunk, sizeof chunk);
      if (n <= 0) return "";
      m_Buf.append(chunk, static_cast<size_t>(n));
    }
  }

  // Lines up to and including the first that starts with prefix; empty if it never comes.
  std::vector<std::string> Until(const std::string& prefix) {
    std::vector<std::string> lines;
    // Lines before the match are used up and cannot be waited for again. The time limit applies to
    // each line, not to the whole search.
    for (std::string l = Line(); !l.empty(); l = Line()) {
      lines.push_back(l);
      if (l.rfind(prefix, 0) == 0) return lines;
    }
    return {};
  }

 private:
  pid_t m_Pid = -1;
  int m_Fd = -1;
  std::string m_Buf;
};

// Cut to 32 bits like the X server's time, so it wraps after about 49.7 days; compare values by
// unsigned difference only.
uint32_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

// Button events only, without their time: "press 1", "release 3", ...
std::vector<std::string> Buttons(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    std::istringstream in(l);
    std::string kind, button;
    in >> kind >> button;
    if (kind == "press" || kind == "release") out.push_back(kind + " " + button);
  }
  return out;
}

// Pairs the observer with a separate X connection that only queries the pointer, so results are
// checked from outside the mouse's own connection.
class MouseCtrlXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // READY must arrive before a test creates its mouse, or early events could be missed.
    ASSERT_EQ(m_Observer.Line(), "READY");
    m_pDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(m_pDisplay, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, and the display may then still be null.
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
  }
  void QueryPointer(int& x, int& y, unsigned& mask) {
    Window root, child;
    int wx, wy;
    XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &x, &y, &wx, &wy, &mask);
  }
  // Reads observer lines until `count` button events have come.
  std::vector<std::string> ButtonEvents(size_t count) {
    std::vector<std::string> all;
    // Motion lines are kept but not counted. If the events stop coming, the loop ends with fewer
    // than count and the caller's comparison fails instead of hanging.
    while (Buttons(all).size() < count) {
      std::string l = m_Observer.Line();
      if (l.empty()) break;
      all.push_back(l);
    }
    return all;
  }

  Observer m_Observer;
  Display* m_pDisplay = nullptr;
};

TEST_F(MouseCtrlXvfbTest, PrimitivesMoveAndClickTheXPointer) {
  CMouseCtrlLinux mouse("ZynBoardWorkTest");
  ASSERT_TRUE(mouse.HasDisplay());
  uint32_t before = MonotonicMs();
  mouse.MoveTo(300, 200);
  // The space at the end of the prefix keeps a longer number, such as 2000, from matching 200.
  std::vector<std::string> moved = m_Observer.Until("motion 300 200 ");
  ASSERT_FALSE(moved.empty()) << "the observer never saw the pointer at (300, 200)";
  int x = 0, y = 0;
  unsigned mask = 0;
  QueryPointer(x, y, mask);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);

  // The observer's times are the server's, which on Xvfb run on CLOCK_MONOTONIC.
  uint32_t t = 0;
  // The time is the last word of the line, after the final space.
  std::istringstream(moved.back().substr(moved.back().rfind(' ') + 1)) >> t;
  uint32_t after = MonotonicMs();
  // Unsigned differences survive a wrap: with before 4294967290, t 4 and after 6, this compares 10
  // with 13. A time earlier than before would become a huge number and fail. The extra 1 allows
  // for rounding to milliseconds.
  EXPECT_LE(static_cast<uint32_t>(t - before), static_cast<uint32_t>(after - before + 1));

  mouse.LeftDown();
  mouse.LeftUp();
  mouse.RightDown();
  mouse.RightUp();
  std::vector<std::string> expected = {"press 1", "release 1", "press 3", "release 3"};
  EXPECT_EQ(Buttons(ButtonEvents(4)), expected);
}

TEST_F(MouseCtrlXvfbTest, LongPressOfThePlainVariantRightClicks) {
  CMouseCtrlLinux mouse("ZynBoardWorkTest");
  ASSERT_TRUE(mouse.HasDisplay());
  MouseSettings s;
  s.nLimitCount = 10;
  s.nLimitMove = 5;
  s.fRC1 = 1;
  mouse.SetSettings(s);
  mouse.MouseAction(640, 480, 1);
  // Waiting for the press shows that the server has processed it, so the query below cannot run
  // ahead of it.
  ASSERT_FALSE(m_Observer.Until("press 1 ").empty());
  int x = 0, y = 0;
  unsigned mask = 0;
  QueryPointer(x, y, mask);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 480);
  EXPECT_TRUE(mask & Button1Mask);
  // Each point lies 2 pixels from the press on both axes, within nLimitMove of 5, and 11 repeats
  // exceed nLimitCount of 10.
  for (int i = 0; i < 11; ++i) mouse.MouseAction(642, 478, 1);
  // The left button comes up before the right click, so the two are never held together.
  std::vector<std::string> expected = {"release 1", "press 3", "release 3"};
  EXPECT_EQ(Buttons(ButtonEvents(3)), expected);
  mouse.MouseAction(642, 478, 0);
  mouse.MoveTo(10, 10);
  // This motion is a marker: it was sent after the lift, so once it is seen the lift has been
  // processed too and the mask shows the final state.
  ASSERT_FALSE(m_Observer.Until("motion 10 10 ").empty());
  QueryPointer(x, y, mask);
  EXPECT_EQ(mask & (Button1Mask | Button3Mask), 0u);
}

}  // namespace
