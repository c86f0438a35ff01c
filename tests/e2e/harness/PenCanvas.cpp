// pen-canvas: a window over the whole screen that paints a line wherever the pointer moves with
// button 1 held, so that what a pen did can be seen (or captured with a screenshot).
//
// Usage: pen-canvas [--second-user PORT]   (display from DISPLAY; ends on SIGTERM or when the
//                                          X server ends)
// Prints "READY W H" once the window is on screen, and "stroke N" after each release of button 1.
// With --second-user it also plays the whiteboard application's end of the second-user
// connection: it listens on 127.0.0.1:PORT, paints the second user's records (20 bytes: -1, -1,
// code, x, y; code 0 down, 1 move, 2 up) in red, and prints "second stroke N" after each up.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Listen(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
    fprintf(stderr, "pen-canvas: cannot listen on port %d\n", port);
    exit(1);
  }
  return fd;
}

// The second user's pen: records in, red lines out.
struct SecondUser {
  int listener = -1;
  int conn = -1;
  std::string pending;
  bool down = false;
  int lastX = 0, lastY = 0, strokes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  SecondUser second;
  if (argc == 3 && std::string(argv[1]) == "--second-user") second.listener = Listen(atoi(argv[2]));
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "pen-canvas: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  const int w = DisplayWidth(d, screen);
  const int h = DisplayHeight(d, screen);
  XSetWindowAttributes attrs;
  attrs.override_redirect = True;  // on top and under the pointer, with or without a window manager
  attrs.background_pixel = WhitePixel(d, screen);
  attrs.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask |
                     StructureNotifyMask;
  Window win = XCreateWindow(d, RootWindow(d, screen), 0, 0, w, h, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
  XStoreName(d, win, "pen-canvas");
  // What is drawn is kept in a pixmap, so an expose can repaint it.
  Pixmap paper = XCreatePixmap(d, win, w, h, DefaultDepth(d, screen));
  GC ink = XCreateGC(d, win, 0, nullptr);
  XSetForeground(d, ink, WhitePixel(d, screen));
  XFillRectangle(d, paper, ink, 0, 0, w, h);
  XColor blue, exact;
  XAllocNamedColor(d, DefaultColormap(d, screen), "navy", &blue, &exact);
  XSetForeground(d, ink, blue.pixel);
  XSetLineAttributes(d, ink, 5, LineSolid, CapRound, JoinRound);
  GC redInk = XCreateGC(d, win, 0, nullptr);
  XColor red;
  XAllocNamedColor(d, DefaultColormap(d, screen), "red3", &red, &exact);
  XSetForeground(d, redInk, red.pixel);
  XSetLineAttributes(d, redInk, 5, LineSolid, CapRound, JoinRound);
  XDrawString(d, paper, ink, 12, 20, "pen-canvas: button 1 draws", 26);
  XMapRaised(d, win);

  bool down = false;
  int lastX = 0, lastY = 0, strokes = 0;
  // One record of the second user: paint it on the paper and the window.
  auto secondRecord = [&](int code, int x, int y) {
    if (code == 0) {
      second.down = true;
      second.lastX = x;
      second.lastY = y;
      XDrawPoint(d, paper, redInk, x, y);
    } else if (code == 1 && second.down) {
      XDrawLine(d, paper, redInk, second.lastX, second.lastY, x, y);
      second.lastX = x;
      second.lastY = y;
    } else if (code == 2 && second.down) {
      second.down = false;
      printf("second stroke %d\n", ++second.strokes);
      fflush(stdout);
    }
    XCopyArea(d, paper, win, ink, 0, 0, w, h, 0, 0);
    XFlush(d);
  };
  for (;;) {
    // The X connection and the second user's socket, whichever has something.
    while (second.listener >= 0 && !XPending(d)) {
      pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0},
                     {second.conn >= 0 ? second.conn : second.listener, POLLIN, 0}};
      if (poll(p, 2, -1) <= 0 || !(p[1].revents & (POLLIN | POLLHUP))) break;
      if (second.conn < 0) {
        second.conn = accept4(second.listener, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      char buf[1024];
      const ssize_t n = read(second.conn, buf, sizeof buf);
      if (n <= 0) {
        close(second.conn);
        second.conn = -1;
        second.pending.clear();
        continue;
      }
      second.pending.append(buf, static_cast<size_t>(n));
      while (second.pending.size() >= 20) {
        int32_t v[5];
        memcpy(v, second.pending.data(), sizeof v);  // little-endian host
        second.pending.erase(0, 20);
        secondRecord(v[2], v[3], v[4]);
      }
    }
    XEvent ev;
    XNextEvent(d, &ev);
    switch (ev.type) {
      case MapNotify:
        XCopyArea(d, paper, win, ink, 0, 0, w, h, 0, 0);
        XSync(d, False);
        printf("READY %d %d\n", w, h);
        fflush(stdout);
        break;
      case Expose:
        XCopyArea(d, paper, win, ink, ev.xexpose.x, ev.xexpose.y, ev.xexpose.width,
                  ev.xexpose.height, ev.xexpose.x, ev.xexpose.y);
        break;
      case ButtonPress:
        if (ev.xbutton.button != Button1) break;
        down = true;
        lastX = ev.xbutton.x;
        lastY = ev.xbutton.y;
        XDrawPoint(d, paper, ink, lastX, lastY);
        break;
      case MotionNotify: {
        if (!down) break;
        XDrawLine(d, paper, ink, lastX, lastY, ev.xmotion.x, ev.xmotion.y);
        // Repaint only around the new segment.
        const int x0 = (lastX < ev.xmotion.x ? lastX : ev.xmotion.x) - 4;
        const int y0 = (lastY < ev.xmotion.y ? lastY : ev.xmotion.y) - 4;
        const int dx = lastX - ev.xmotion.x, dy = lastY - ev.xmotion.y;
        XCopyArea(d, paper, win, ink, x0, y0, (dx < 0 ? -dx : dx) + 9, (dy < 0 ? -dy : dy) + 9,
                  x0, y0);
        lastX = ev.xmotion.x;
        lastY = ev.xmotion.y;
        break;
      }
      case ButtonRelease:
        if (ev.xbutton.button != Button1 || !down) break;
        down = false;
        XCopyArea(d, paper, win, ink, 0, 0, w, h, 0, 0);
        XFlush(d);
        printf("stroke %d\n", ++strokes);
        fflush(stdout);
        break;
    }
  }
}
