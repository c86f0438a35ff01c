// direct-inject: the shortest road from a pen board to the X pointer, as a yardstick for
// board-server. Reads 8-byte ETPD reports from a tty, or from a HID board through the same I/O
// seam as board-server (with BOARD_SIM_SOCKET set: the simulated HID road, its reader thread
// included), maps the raw position linearly onto the screen and fakes a motion with XTest,
// flushing at once.
//
// Usage: direct-inject TTY        (display from DISPLAY; prints READY, runs until the line hangs up)
//        direct-inject --hid      (the first HID board 1314:1001; runs until it is gone)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "IoBackend.h"

namespace {

// An ETPD report (header, status, pen, x, y, check byte) to a motion; anything else is skipped.
void Inject(Display* d, int w, int h, const unsigned char* report) {
  unsigned char check = 0;
  for (int i = 0; i < 7; ++i) check ^= report[i];
  if ((report[0] != 0xEE && report[0] != 0xAA) || report[7] != check) return;
  const int rawX = 16384 - ((report[3] & 0x7F) * 128 + (report[4] & 0x7F));
  const int rawY = 16384 - ((report[5] & 0x7F) * 128 + (report[6] & 0x7F));
  XTestFakeMotionEvent(d, -1, (rawX - 1) * (w - 1) / 16383, (rawY - 1) * (h - 1) / 16383, CurrentTime);
  XFlush(d);
}

int RunHid(Display* d, int w, int h) {
  std::unique_ptr<IHidPort> port;
  for (int tries = 0; !port && tries < 200; ++tries) {
    port = GetIoBackend().OpenHid(0x1314, 0x1001);
    if (!port) usleep(50000);
  }
  if (!port) {
    fprintf(stderr, "direct-inject: no HID board\n");
    return 1;
  }
  printf("READY\n");
  fflush(stdout);
  unsigned char raw[2 + 8];  // the two header bytes, then the report
  for (;;) {
    const int n = port->Read(raw, sizeof raw, -1);
    if (n < 0) break;
    if (n == static_cast<int>(sizeof raw)) Inject(d, w, h, raw + 2);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: direct-inject TTY|--hid\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "direct-inject: cannot open the display\n");
    return 1;
  }
  const int w = DisplayWidth(d, DefaultScreen(d));
  const int h = DisplayHeight(d, DefaultScreen(d));
  if (strcmp(argv[1], "--hid") == 0) {
    const int rc = RunHid(d, w, h);
    XCloseDisplay(d);
    return rc;
  }
  int fd = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    perror("direct-inject: open");
    return 1;
  }
  termios tio;
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetspeed(&tio, B57600);
  tcsetattr(fd, TCSANOW, &tio);
  printf("READY\n");
  fflush(stdout);

  unsigned char report[8];
  size_t got = 0;
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    ssize_t n = read(fd, report + got, sizeof report - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (got < sizeof report) continue;
    got = 0;
    Inject(d, w, h, report);
  }
  XCloseDisplay(d);
  return 0;
}
