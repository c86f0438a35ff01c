// direct-inject: the shortest road from a pen board's serial line to the X pointer, as a yardstick
// for board-server. Reads 8-byte ETPD reports from a tty, maps the raw position linearly onto the
// screen and fakes a motion with XTest, flushing at once.
//
// Usage: direct-inject TTY        (display from DISPLAY; prints READY, runs until the line hangs up)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: direct-inject TTY\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "direct-inject: cannot open the display\n");
    return 1;
  }
  const int w = DisplayWidth(d, DefaultScreen(d));
  const int h = DisplayHeight(d, DefaultScreen(d));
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
    unsigned char check = 0;
    for (int i = 0; i < 7; ++i) check ^= report[i];
    if ((report[0] != 0xEE && report[0] != 0xAA) || report[7] != check) continue;
    const int rawX = 16384 - ((report[3] & 0x7F) * 128 + (report[4] & 0x7F));
    const int rawY = 16384 - ((report[5] & 0x7F) * 128 + (report[6] & 0x7F));
    XTestFakeMotionEvent(d, -1, (rawX - 1) * (w - 1) / 16383, (rawY - 1) * (h - 1) / 16383,
                         CurrentTime);
    XFlush(d);
  }
  XCloseDisplay(d);
  return 0;
}
