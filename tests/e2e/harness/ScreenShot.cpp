/*
 * Copies the root window into a byte array, three bytes a pixel and row by row, then closes the
 * display, so that the queries work on memory alone. The size is set only after a successful grab.
 */
#include "ScreenShot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace {
int ShiftOf(unsigned long mask) {
  int s = 0;
  // A mask of 0xFF0000 gives 16; the test for zero keeps an empty mask from looping forever.
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
}  // namespace

ScreenShot::ScreenShot(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attr;
  XGetWindowAttributes(d, root, &attr);
  XImage* image = XGetImage(d, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
  if (image) {
    const int rs = ShiftOf(image->red_mask), gs = ShiftOf(image->green_mask),
              bs = ShiftOf(image->blue_mask);
    m_Rgb.reserve(static_cast<size_t>(attr.width) * attr.height * 3);
    for (int y = 0; y < attr.height; ++y)
      for (int x = 0; x < attr.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        // Channels are not widened to eight bits: with a 5-bit red mask, full red is stored as 31.
        m_Rgb.push_back(static_cast<uint8_t>((p & image->red_mask) >> rs));
        m_Rgb.push_back(static_cast<uint8_t>((p & image->green_mask) >> gs));
        m_Rgb.push_back(static_cast<uint8_t>((p & image->blue_mask) >> bs));
      }
    m_Width = attr.width;
    m_Height = attr.height;
    XDestroyImage(image);
  }
  XCloseDisplay(d);
}

Rgb ScreenShot::At(int x, int y) const {
  // Outside the picture, or after a failed grab, the answer is black.
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return {};
  const size_t i = (static_cast<size_t>(y) * m_Width + x) * 3;
  return {m_Rgb[i], m_Rgb[i + 1], m_Rgb[i + 2]};
}

int ScreenShot::CountNear(int x0, int y0, int w, int h, Rgb c, int tolerance) const {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // Skipped here because At's black would otherwise match a dark colour.
      if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) continue;
      const Rgb p = At(x, y);
      if (std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
          std::abs(p.b - c.b) <= tolerance)
        ++n;
    }
  return n;
}

int ScreenShot::CountDifferent(const ScreenShot& other, int x0, int y0, int w, int h) const {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      // A place outside one picture compares as black against the other.
      const Rgb a = At(x, y), b = other.At(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) ++n;
    }
  return n;
}
