// pen-canvas: a window over the whole screen that paints a line wherever the pointer moves with
// button 1 held, so that what a pen did can be seen (or captured with a screenshot).
//
// Usage: pen-canvas            (display from DISPLAY; ends on SIGTERM or when the server ends)
// Prints "READY W H" once the window is on screen, and "stroke N" after each release of button 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

int main() {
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
  XDrawString(d, paper, ink, 12, 20, "pen-canvas: button 1 draws", 26);
  XMapRaised(d, win);

  bool down = false;
  int lastX = 0, lastY = 0, strokes = 0;
  for (;;) {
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
