// Saves the X screen (DISPLAY) as a PNG file: a screenshot helper for the GUI tests.
// Usage: xshot OUT.png
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xshot OUT.png\n");
    // A wrong call exits with 2; a failed display, capture or save exits with 1.
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xshot: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes attr;
  XGetWindowAttributes(dpy, root, &attr);
  XImage* shot = XGetImage(dpy, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  if (!shot) return 1;
  wxInitializer init;
  // SaveFile can write PNG only once its handler is registered.
  wxInitAllImageHandlers();
  wxImage img(attr.width, attr.height);
  for (int y = 0; y < attr.height; ++y)
    for (int x = 0; x < attr.width; ++x) {
      const unsigned long p = XGetPixel(shot, x, y);
      // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x336699 gives
      // 51, 102, 153.
      img.SetRGB(x, y, (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
    }
  // The pixels are copied by now, so the X side can go before saving.
  XDestroyImage(shot);
  XCloseDisplay(dpy);
  return img.SaveFile(argv[1], wxBITMAP_TYPE_PNG) ? 0 : 1;
}
