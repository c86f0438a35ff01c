// screen-grab: writes the root window of $DISPLAY as a PNG file (test screenshots).
// Usage: screen-grab OUT.png
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vector>

#include "ImageFiles.h"

namespace {
// The position of the mask's lowest set bit, which moves a channel down to bit 0: 0xff00 gives 8.
// An empty mask gives 0 instead of looping forever.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "screen-grab: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attrs;
  XGetWindowAttributes(display, root, &attrs);
  XImage* image = XGetImage(display, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  if (!image) {
    XCloseDisplay(display);
    return 1;
  }
  // Taken from the image because the channel order depends on the display's visual.
  const int rs = ShiftOf(image->red_mask), gs = ShiftOf(image->green_mask), bs = ShiftOf(image->blue_mask);
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(attrs.width) * attrs.height * 3);
  for (int y = 0; y < attrs.height; ++y) {
    for (int x = 0; x < attrs.width; ++x) {
      // Pixels go out row by row from the top left, three bytes each in the order red, green,
      // blue.
      const unsigned long p = XGetPixel(image, x, y);
      rgb.push_back((p & image->red_mask) >> rs);
      rgb.push_back((p & image->green_mask) >> gs);
      rgb.push_back((p & image->blue_mask) >> bs);
    }
  }
  // The pixels now live in rgb, so the image and the connection can go before the file is written.
  XDestroyImage(image);
  XCloseDisplay(display);
  return art::WriteFile(argv[1], art::EncodePngRgb(attrs.width, attrs.height, rgb)) ? 0 : 1;
}
