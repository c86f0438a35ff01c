#include "CellGeometry.h"

#include <cmath>
#include <limits>

namespace cellgeom {
namespace {

double CrossAt(const RealPair& a, const RealPair& b, double x, double y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

bool OnSegment(const RealPair& a, const RealPair& b, double x, double y) {
  if (CrossAt(a, b, x, y) != 0) return false;
  return x >= std::fmin(a.x, b.x) && x <= std::fmax(a.x, b.x) && y >= std::fmin(a.y, b.y) &&
         y <= std::fmax(a.y, b.y);
}

double SegmentDistance2(const RealPair& a, const RealPair& b, double x, double y) {
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
  t = Clamp(t, 0, 1);
  double ex = a.x + t * dx - x;
  double ey = a.y + t * dy - y;
  return ex * ex + ey * ey;
}

// Even-odd rule, border included.
bool QuadContains(const RealPair (&ring)[4], double x, double y) {
  bool inside = false;
  for (int i = 0; i < 4; ++i) {
    const RealPair& a = ring[i];
    const RealPair& b = ring[(i + 1) % 4];
    if (OnSegment(a, b, x, y)) return true;
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// The y of the straight line through a and b at x (a.x != b.x).
double LineY(const Corner& a, const Corner& b, double x) {
  return (a.by - b.by) / (a.bx - b.bx) * x + (b.by * a.bx - b.bx * a.by) / (a.bx - b.bx);
}

// Screen x along an edge from `from` toward `to`, for the point (x, yOnEdge) on it: the distance
// walked on the board, scaled by the edge's pixels per board unit, goes toward `to`'s screen x when
// the point lies on `to`'s side of `from`, away from it otherwise. Taking the sides from the edge
// itself keeps boards whose x falls to the right usable too.
double EdgeScreenX(const Corner& from, const Corner& to, double x, double yOnEdge) {
  double ex = x - from.bx, ey = yOnEdge - from.by;
  double lx = to.bx - from.bx, ly = to.by - from.by;
  double d = std::sqrt(ex * ex + ey * ey);
  double length = std::sqrt(lx * lx + ly * ly);
  double step = d * std::fabs(from.sx - to.sx) / length;
  bool towardTo = (x - from.bx) * (to.bx - from.bx) >= 0;
  bool screenGrows = to.sx >= from.sx;
  return towardTo == screenGrows ? from.sx + step : from.sx - step;
}

}  // namespace

bool MapInCell(const Cell& c, double x, double y, double& sx, double& sy) {
  if (std::fabs(c.tl.bx - c.tr.bx) < kMinEdgeWidth || std::fabs(c.bl.bx - c.br.bx) < kMinEdgeWidth)
    return false;
  double yTop = LineY(c.tl, c.tr, x);
  double yBottom = LineY(c.bl, c.br, x);
  double topX = EdgeScreenX(c.tl, c.tr, x, yTop);
  // The bottom edge is measured from its right end.
  double bottomX = EdgeScreenX(c.br, c.bl, x, yBottom);
  double outX = bottomX;
  double outY = c.br.sy;
  if (y != yBottom) {
    double k = (y - yTop) / (yBottom - y);
    if (1 + k == 0) return false;  // the edges cross at x
    outX = (bottomX * k + topX) / (1 + k);
    outY = (c.br.sy * k + c.tl.sy) / (1 + k);
  }
  if (!std::isfinite(outX) || !std::isfinite(outY)) return false;
  sx = outX;
  sy = outY;
  return true;
}

int RoundPixel(double v) {
  double whole = std::trunc(v);
  if (v - whole > 0.5) whole += 1;
  return static_cast<int>(whole);
}

double Clamp(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

int LocateCell(const RealPair* p, int cols, int rows, double x, double y) {
  // Containment first, with a bounding-box test in front; distances only for points outside the
  // grid.
  for (int col = 0; col + 1 < cols; ++col) {
    for (int row = 0; row + 1 < rows; ++row) {
      int k = col * rows + row;
      const RealPair ring[4] = {p[k], p[k + rows], p[k + rows + 1], p[k + 1]};
      double minX = std::fmin(std::fmin(ring[0].x, ring[1].x), std::fmin(ring[2].x, ring[3].x));
      double maxX = std::fmax(std::fmax(ring[0].x, ring[1].x), std::fmax(ring[2].x, ring[3].x));
      double minY = std::fmin(std::fmin(ring[0].y, ring[1].y), std::fmin(ring[2].y, ring[3].y));
      double maxY = std::fmax(std::fmax(ring[0].y, ring[1].y), std::fmax(ring[2].y, ring[3].y));
      if (x < minX || x > maxX || y < minY || y > maxY) continue;
      if (QuadContains(ring, x, y)) return k;
    }
  }
  // Outside every cell: the cell owning the nearest piece of the grid's outline.
  int best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  auto consider = [&](int a, int b, int cell) {
    double d = SegmentDistance2(p[a], p[b], x, y);
    if (d < bestDistance || (d == bestDistance && cell < best)) {
      bestDistance = d;
      best = cell;
    }
  };
  const int last = (cols - 1) * rows;
  for (int row = 0; row + 1 < rows; ++row) {
    consider(row, row + 1, row);                                // left
    consider(last + row, last + row + 1, last - rows + row);    // right
  }
  for (int col = 0; col + 1 < cols; ++col) {
    consider(col * rows, (col + 1) * rows, col * rows);                               // top
    consider(col * rows + rows - 1, (col + 2) * rows - 1, col * rows + rows - 2);     // bottom
  }
  return best;
}

Affine FitAffine(const RealPair* board, const RealPair* screen, int count) {
  Affine fit;
  if (count < 3) return fit;
  double mx = 0, my = 0, msx = 0, msy = 0;
  for (int i = 0; i < count; ++i) {
    mx += board[i].x;
    my += board[i].y;
    msx += screen[i].x;
    msy += screen[i].y;
  }
  mx /= count;
  my /= count;
  msx /= count;
  msy /= count;
  double sxx = 0, sxy = 0, syy = 0, sxu = 0, syu = 0, sxv = 0, syv = 0;
  for (int i = 0; i < count; ++i) {
    double dx = board[i].x - mx;
    double dy = board[i].y - my;
    double du = screen[i].x - msx;
    double dv = screen[i].y - msy;
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
    sxu += dx * du;
    syu += dy * du;
    sxv += dx * dv;
    syv += dy * dv;
  }
  double det = sxx * syy - sxy * sxy;
  // Collinear board points leave one direction without information.
  if (!(det > 1e-9 * sxx * syy) || !std::isfinite(det)) return fit;
  fit.ax = (sxu * syy - syu * sxy) / det;
  fit.bx = (syu * sxx - sxu * sxy) / det;
  fit.cx = msx - fit.ax * mx - fit.bx * my;
  fit.ay = (sxv * syy - syv * sxy) / det;
  fit.by = (syv * sxx - sxv * sxy) / det;
  fit.cy = msy - fit.ay * mx - fit.by * my;
  fit.valid = std::isfinite(fit.ax + fit.bx + fit.cx + fit.ay + fit.by + fit.cy);
  return fit;
}

}  // namespace cellgeom
