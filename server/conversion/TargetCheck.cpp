#include "TargetCheck.h"

#include <algorithm>
#include <cmath>

namespace targetcheck {
namespace {

struct Vec {
  double x = 0;
  double y = 0;
};

Vec Sub(const RealPair& a, const RealPair& b) { return {a.x - b.x, a.y - b.y}; }
double Length(const Vec& v) { return std::hypot(v.x, v.y); }

// The average step between neighbours taken so far: along a column (dc 0, dr 1) or a row.
bool AverageStep(int rows, const RealPair* taken, int count, int dc, int dr, Vec& out) {
  Vec sum;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const int c = i / rows, r = i % rows;
    if (r + dr >= rows) continue;
    const int j = (c + dc) * rows + r + dr;
    if (j >= count) continue;
    const Vec d = Sub(taken[j], taken[i]);
    sum.x += d.x;
    sum.y += d.y;
    ++n;
  }
  if (n == 0) return false;
  out = {sum.x / n, sum.y / n};
  return Length(out) > 0;
}

// d written as a U + b V; false when U and V are parallel.
bool InSteps(const Vec& d, const Vec& u, const Vec& v, double& a, double& b) {
  const double det = u.x * v.y - u.y * v.x;
  if (std::fabs(det) < 1e-9 * (Length(u) * Length(v) + 1e-12)) return false;
  a = (d.x * v.y - d.y * v.x) / det;
  b = (u.x * d.y - u.y * d.x) / det;
  return true;
}

}  // namespace

bool Plausible(int cols, int rows, const RealPair* taken, int index, const RealPair& point) {
  if (cols < 2 || rows < 2 || index < 0 || index >= cols * rows) return true;
  // Nothing is measured before the second target: taken as they come.
  if (index < 2) return true;
  const int c = index / rows, r = index % rows;
  Vec u, v;
  const bool haveV = AverageStep(rows, taken, index, 0, 1, v);
  const bool haveU = AverageStep(rows, taken, index, 1, 0, u);
  if (haveU && haveV) {
    // Where the target above and the target to the left put this one, averaged.
    Vec predicted;
    int n = 0;
    if (r > 0) {
      const RealPair& above = taken[index - 1];
      predicted.x += above.x + v.x;
      predicted.y += above.y + v.y;
      ++n;
    }
    if (c > 0) {
      const RealPair& left = taken[index - rows];
      predicted.x += left.x + u.x;
      predicted.y += left.y + u.y;
      ++n;
    }
    const Vec d = {point.x - predicted.x / n, point.y - predicted.y / n};
    double a = 0, b = 0;
    if (!InSteps(d, u, v, a, b)) return false;
    return std::fabs(a) <= kTolerance && std::fabs(b) <= kTolerance;
  }
  if (c == 0 && haveV) {
    // Down the first column: one row step below the target above.
    const RealPair& above = taken[index - 1];
    const Vec d = {point.x - above.x - v.x, point.y - above.y - v.y};
    return Length(d) <= kTolerance * Length(v);
  }
  if (haveV) {
    // First target of the second column, beside the first target.
    const Vec d = Sub(point, taken[0]);
    const double len = Length(v);
    const Vec across = {-v.y / len, v.x / len};
    const double along = (d.x * v.x + d.y * v.y) / (len * len);
    const double off = std::fabs(d.x * across.x + d.y * across.y);
    return std::fabs(along) <= kTolerance && off >= kMinStep * len;
  }
  // Only with two targets in the first column and fewer than two rows: nothing to judge by.
  return true;
}

double SamePlace(int rows, const RealPair* taken, int index) {
  if (rows < 1 || index < 2) return 0;
  Vec u, v;
  double shortest = 0;
  if (AverageStep(rows, taken, index, 0, 1, v)) shortest = Length(v);
  if (AverageStep(rows, taken, index, 1, 0, u)) shortest = shortest > 0 ? std::min(shortest, Length(u)) : Length(u);
  return kTolerance * shortest;
}

}  // namespace targetcheck
