// A small RGBA canvas on which the tool pictures are drawn with anti-aliased flat shapes.
//
// Shapes are inside-tests in canvas units (one unit = one pixel); each pixel is covered by
// 4 x 4 samples, so edges come out smooth at the small sizes of the icons.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace art {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

using Shape = std::function<bool(double x, double y)>;
using Point = std::pair<double, double>;

// Shape builders.
Shape RoundRect(double x0, double y0, double x1, double y1, double radius);
Shape Circle(double cx, double cy, double radius);
Shape Ring(double cx, double cy, double inner, double outer);
Shape Segment(double ax, double ay, double bx, double by, double halfWidth);
Shape Polygon(std::vector<Point> points);
Shape Polyline(std::vector<Point> points, double halfWidth);
Shape Both(Shape a, Shape b);      // intersection
Shape Without(Shape a, Shape b);   // a minus b

class CRaster {
 public:
  CRaster(int width, int height);

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }

  void Clear(Rgb color, double alpha);
  void Fill(const Shape& shape, Rgb color, double alpha = 1.0);

  // Straight (not premultiplied) colour and alpha of a pixel.
  Rgb PixelOver(int x, int y, Rgb background) const;  // composed over a background colour
  double Alpha(int x, int y) const;
  Rgb Pixel(int x, int y) const;

 private:
  // Premultiplied RGBA, 0 ... 1.
  std::vector<double> m_Data;
  int m_nWidth;
  int m_nHeight;
};

}  // namespace art
