/*
 * Draws flat shapes on a canvas of premultiplied doubles and reads them back as 8-bit colours.
 * Each builder returns a closure that holds its own copy of its parameters and answers whether a
 * point is inside. Fill probes that closure and blends the colour over what is already there, so
 * the order of Fill calls is the stacking order. Clear replaces the whole canvas and so has to
 * come before them.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {
// Per axis, so coverage moves in steps of 1/16.
constexpr int kSamples = 4;

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  // Beyond either end the nearest point is the end itself, which gives segments round caps. A
  // zero-length segment has t = 0 and acts as a dot.
  t = std::clamp(t, 0.0, 1.0);
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}
}  // namespace

Shape RoundRect(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // The nearest point of the rectangle shrunk by radius: with (0, 0, 10, 10, 3), the point (1,
    // 1) is measured from (3, 3), and 8 <= 9 is inside. The radius may be at most half the shorter
    // side, or clamp gets crossed bounds.
    const double cx = std::clamp(x, x0 + radius, x1 - radius);
    const double cy = std::clamp(y, y0 + radius, y1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

Shape Circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

Shape Ring(double cx, double cy, double inner, double outer) {
  return [=](double x, double y) {
    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d2 <= outer * outer && d2 >= inner * inner;
  };
}

Shape Segment(double ax, double ay, double bx, double by, double halfWidth) {
  return [=](double x, double y) { return SegmentDistance(x, y, ax, ay, bx, by) <= halfWidth; };
}

Shape Polygon(std::vector<Point> points) {
  return [pts = std::move(points)](double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto& [xi, yi] = pts[i];
      const auto& [xj, yj] = pts[j];
      // Even-odd rule: each edge crossed to the right of the point flips the answer. The first
      // test skips horizontal edges, so the division never meets yj == yi.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  };
}

Shape Polyline(std::vector<Point> points, double halfWidth) {
  return [pts = std::move(points), halfWidth](double x, double y) {
    for (size_t i = 1; i < pts.size(); ++i) {
      if (SegmentDistance(x, y, pts[i - 1].first, pts[i - 1].second, pts[i].first, pts[i].second) <=
          halfWidth)
        return true;
    }
    return false;
  };
}

Shape Both(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && b(x, y); };
}

Shape Without(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

CRaster::CRaster(int width, int height)
    : m_Data(static_cast<size_t>(width) * height * 4, 0.0), m_nWidth(width), m_nHeight(height) {}

void CRaster::Clear(Rgb color, double alpha) {
  for (size_t i = 0; i < m_Data.size(); i += 4) {
    m_Data[i] = color.r / 255.0 * alpha;
    m_Data[i + 1] = color.g / 255.0 * alpha;
    m_Data[i + 2] = color.b / 255.0 * alpha;
    m_Data[i + 3] = alpha;
  }
}

void CRaster::Fill(const Shape& shape, Rgb color, double alpha) {
  const double sr = color.r / 255.0, sg = color.g / 255.0, sb = color.b / 255.0;
  for (int py = 0; py < m_nHeight; ++py) {
    for (int px = 0; px < m_nWidth; ++px) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (shape(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples)) ++hits;
      if (hits == 0) continue;
      // The share of the pixel that is painted: 8 hits of 16 at alpha 1 give 0.5, and the old
      // content keeps the other half.
      const double k = alpha * hits / (kSamples * kSamples);
      double* p = &m_Data[(static_cast<size_t>(py) * m_nWidth + px) * 4];
      p[0] = sr * k + p[0] * (1 - k);
      p[1] = sg * k + p[1] * (1 - k);
      p[2] = sb * k + p[2] * (1 - k);
      p[3] = k + p[3] * (1 - k);
    }
  }
}

double CRaster::Alpha(int x, int y) const {
  return m_Data[(static_cast<size_t>(y) * m_nWidth + x) * 4 + 3];
}

Rgb CRaster::Pixel(int x, int y) const {
  const double* p = &m_Data[(static_cast<size_t>(y) * m_nWidth + x) * 4];
  // Dividing by alpha undoes the premultiplication; a fully transparent pixel has no colour to
  // recover and comes out black.
  const double a = p[3];
  auto channel = [a](double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(a > 0 ? v / a : 0.0, 0.0, 1.0) * 255));
  };
  return {channel(p[0]), channel(p[1]), channel(p[2])};
}

Rgb CRaster::PixelOver(int x, int y, Rgb background) const {
  const double* p = &m_Data[(static_cast<size_t>(y) * m_nWidth + x) * 4];
  const double a = p[3];
  auto channel = [a](double v, uint8_t bg) {
    // The stored value is already weighted by alpha, so only the background needs a weight:
    // half-covered red over white gives (255, 128, 128).
    return static_cast<uint8_t>(std::lround(std::clamp(v + bg / 255.0 * (1 - a), 0.0, 1.0) * 255));
  };
  return {channel(p[0], background.r), channel(p[1], background.g), channel(p[2], background.b)};
}

}  // namespace art
