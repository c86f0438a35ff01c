/*
 * Builds the pen's ideal strokes as polylines in screen pixels, and measures how far other points
 * lie from them. A shape's corner list is resampled at equal arc length into pen positions, while
 * distances are taken to the polyline itself, so sample spacing does not affect them. The noise
 * generator keeps its own state, apart from the geometry.
 */
#include "StrokePaths.h"

#include <algorithm>
#include <cmath>

namespace strokepaths {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Pt kCentre{960, 540};

std::vector<Pt> Star() {
  // The five points in drawing order (every second one), back to the first.
  std::vector<Pt> corners;
  for (int i = 0; i <= 5; ++i) {
    // Steps of 144 degrees from the top (y grows downwards); i = 5 has turned 720 degrees and
    // closes the star.
    const double a = -kPi / 2 + i * 4 * kPi / 5;
    corners.push_back({kCentre.x + 380 * std::cos(a), kCentre.y + 380 * std::sin(a)});
  }
  return corners;
}

std::vector<Pt> Circle() {
  std::vector<Pt> line;
  for (int i = 0; i <= 720; ++i) {
    const double a = i * 2 * kPi / 720;
    line.push_back({kCentre.x + 320 * std::cos(a), kCentre.y + 320 * std::sin(a)});
  }
  return line;
}

// A prolate cycloid: the loops of a joined-up "e" written along a line, 6 letters.
std::vector<Pt> Script() {
  std::vector<Pt> line;
  for (int i = 0; i <= 1200; ++i) {
    const double t = i * 6 * 2 * kPi / 1200;
    // 60 exceeds 26, so x runs backwards around each baseline point, which makes the loops.
    line.push_back({kCentre.x - 500 + 26 * t - 60 * std::sin(t), kCentre.y + 80 - 70 * (1 - std::cos(t))});
  }
  return line;
}

double SegmentDistance(Pt a, Pt b, Pt p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // A zero-length segment counts as its start point, avoiding a division by zero.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

}  // namespace

std::vector<Pt> Shape(const std::string& name) {
  if (name == "star") return Star();
  if (name == "circle") return Circle();
  return Script();
}

std::vector<Pt> Sample(const std::vector<Pt>& line, double step) {
  std::vector<Pt> out{line.front()};
  double carry = 0;  // distance already walked past the last sample
  for (size_t i = 1; i < line.size(); ++i) {
    const Pt a = line[i - 1], b = line[i];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // With step 3 and segments of 10, samples fall at 3, 6 and 9; carry 1 puts the next at 2. Step
    // must be positive, or the loop never ends.
    double at = step - carry;
    while (at <= len) {
      out.push_back({a.x + (b.x - a.x) * at / len, a.y + (b.y - a.y) * at / len});
      at += step;
    }
    carry = len - (at - step);
  }
  if (std::hypot(out.back().x - line.back().x, out.back().y - line.back().y) > 1e-6) out.push_back(line.back());
  return out;
}

double DistanceTo(const std::vector<Pt>& line, Pt p) {
  double best = 1e18;
  for (size_t i = 1; i < line.size(); ++i) best = std::min(best, SegmentDistance(line[i - 1], line[i], p));
  return best;
}

double CJitter::Uniform() {
  m_State = m_State * 6364136223846793005ULL + 1442695040888963407ULL;
  // The half keeps the result above 0, so the logarithm in Next stays finite.
  return ((m_State >> 11) + 0.5) / 9007199254740992.0;
}

double CJitter::Next(double sigma) {
  return sigma * std::sqrt(-2 * std::log(Uniform())) * std::cos(2 * kPi * Uniform());
}

}  // namespace strokepaths
