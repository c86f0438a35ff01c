#include "ConversionATF.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Log.h"
#include "MonitorArea.h"
#include "RawRange.h"

namespace {

// Beyond this a coordinate cannot belong to the board (its space is 3200 x 2400); keeps the
// integer geometry below free of overflow.
constexpr double kCoordLimit = 1e7;
// Smallest sine of a corner angle of a usable cell: three corners (nearly) in a line give no
// transform that stays on the screen.
constexpr double kMinCornerSine = 1e-6;
// A pivot this small, relative to the system's largest element, means a singular system.
constexpr double kSingularPivot = 1e-12;
// Points this close to the horizon of a cell's transform have no usable position.
constexpr double kMinDenominator = 1e-9;

struct IPoint {
  int64_t x, y;
};

int64_t TruncCoord(double v) {
  if (!(v > -kCoordLimit)) return static_cast<int64_t>(-kCoordLimit);
  if (!(v < kCoordLimit)) return static_cast<int64_t>(kCoordLimit);
  return static_cast<int64_t>(v);
}

bool OnSegment(const IPoint& a, const IPoint& b, int64_t x, int64_t y) {
  if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) != 0) return false;
  return x >= (a.x < b.x ? a.x : b.x) && x <= (a.x < b.x ? b.x : a.x) &&
         y >= (a.y < b.y ? a.y : b.y) && y <= (a.y < b.y ? b.y : a.y);
}

// Even-odd rule on the integer corners, the border included.
bool QuadContains(const IPoint (&ring)[4], int64_t x, int64_t y) {
  bool inside = false;
  for (int i = 0; i < 4; ++i) {
    const IPoint& a = ring[i];
    const IPoint& b = ring[(i + 1) % 4];
    if (OnSegment(a, b, x, y)) return true;
    if ((a.y > y) == (b.y > y)) continue;
    // x left of the edge at height y, exactly: x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y).
    const int64_t dy = b.y - a.y;
    const int64_t lhs = (x - a.x) * dy;
    const int64_t rhs = (y - a.y) * (b.x - a.x);
    if (dy > 0 ? lhs < rhs : lhs > rhs) inside = !inside;
  }
  return inside;
}

// Whether the quadrilateral (in ring order) is strictly convex: all corners turn the same way,
// none by a vanishing angle.
bool StrictlyConvex(const RealPair (&q)[4]) {
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const RealPair& a = q[(i + 3) % 4];
    const RealPair& b = q[i];
    const RealPair& c = q[(i + 1) % 4];
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    const double cross = ux * vy - uy * vx;
    if (!(lengths > 0) || !std::isfinite(cross)) return false;
    if (std::fabs(cross) / lengths < kMinCornerSine) return false;
    const int s = cross > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

}  // namespace

CConversionATF::~CConversionATF() {
  zlog::Trace("CConversion", "...........in CConversionATF::~CConversionATF()");
}

void CConversionATF::Update() {
  if (m_bWidened) memcpy(m_BoardPoints, m_Measured, sizeof m_BoardPoints);
  CConversionBase::Update();
  UseDefaultPointsIfUncalibrated();
  memcpy(m_Measured, m_BoardPoints, sizeof m_Measured);
  ComputeScanWindow();
  zlog::Trace("CConversion", "CConversionATF::Update()");
  for (int cell = 0; cell < kMaxCells; ++cell) {
    m_CellOk[cell] = false;
    for (double& c : m_Coeffs[cell]) c = 0;
  }
  for (int cell = 0; cell < CellCount() && cell < kMaxCells; ++cell) ComputeCell(cell);
  WidenOuterRing();
  m_bWidened = true;
}

void CConversionATF::UseDefaultPointsIfUncalibrated() {
  if (m_bCalibrated) return;
  if (!rawrange::DefaultBoardPoints(m_RawRange, 9, m_BoardPoints)) return;
  for (int i = 9; i < kMaxPoints; ++i) m_BoardPoints[i] = RealPair();
  m_DotNum = 9;
  m_bDefaultPoints = true;
  ReadPosition();
  m_bDefaultPoints = false;
  // The default record is the board's range under the targets: usable, though not measured.
  m_bCalibrated = true;
}

int CConversionATF::CellTopLeft(int cell) const {
  const int cellRows = m_Rows - 1;
  return (cell / cellRows) * m_Rows + cell % cellRows;
}

void CConversionATF::ComputeScanWindow() {
  const int n = m_Rows * m_Cols;
  if (n < 1 || n > kMaxPoints) return;
  auto bx = [this](int i) { return static_cast<int>(TruncCoord(m_BoardPoints[i].x)); };
  auto by = [this](int i) { return static_cast<int>(TruncCoord(m_BoardPoints[i].y)); };
  const int firstCol = 0, lastCol = (m_Cols - 1) * m_Rows;
  auto columnMinX = [&](int start) {
    int v = 65535;
    for (int j = 0; j < m_Rows; ++j) v = bx(start + j) < v ? bx(start + j) : v;
    return v;
  };
  auto columnMaxX = [&](int start) {
    int v = 0;
    for (int j = 0; j < m_Rows; ++j) v = bx(start + j) > v ? bx(start + j) : v;
    return v;
  };
  auto rowMinY = [&](int row) {
    int v = 65535;
    for (int i = 0; i < m_Cols; ++i) v = by(i * m_Rows + row) < v ? by(i * m_Rows + row) : v;
    return v;
  };
  auto rowMaxY = [&](int row) {
    int v = 0;
    for (int i = 0; i < m_Cols; ++i) v = by(i * m_Rows + row) > v ? by(i * m_Rows + row) : v;
    return v;
  };
  const bool xGrows = bx(n - 1) > bx(0);
  const bool yGrows = by(n - 1) > by(0);
  const int xMin = xGrows ? columnMinX(firstCol) : columnMinX(lastCol);
  const int xMax = xGrows ? columnMaxX(lastCol) : columnMaxX(firstCol);
  const int yMin = yGrows ? rowMinY(0) : rowMinY(m_Rows - 1);
  const int yMax = yGrows ? rowMaxY(m_Rows - 1) : rowMaxY(0);
  // The calibrated span scaled back to the whole screen (targets cover 92 %), times the 4 %
  // target margin, and some more so that a touch just past the outer targets is still seen.
  const double my = std::fabs(static_cast<double>(yMax - yMin)) / 0.92 * 0.04 * 2.5;
  const double mx = std::fabs(static_cast<double>(xMax - xMin)) / 0.92 * 0.04 * 2.3;
  auto tens = [](double v) { return static_cast<int>(std::lround(std::trunc(v) / 10.0)); };
  m_ScanWindow[0] = xMax + mx >= kBoardWidth ? kBoardWidth / 10 : tens(xMax + mx);
  m_ScanWindow[1] = xMin - mx > 0 ? tens(xMin - mx) : 0;
  m_ScanWindow[2] = yMin - my > 0 ? tens(yMin - my) : 0;
  m_ScanWindow[3] = yMax + my >= kBoardHeight ? kBoardHeight / 10 : tens(yMax + my);
}

void CConversionATF::ComputeCell(int cell) {
  const int k = CellTopLeft(cell);
  const int corners[4] = {k, k + m_Rows, k + m_Rows + 1, k + 1};  // TL, TR, BR, BL
  RealPair quad[4];
  double a[8][8] = {};
  double b[8] = {};
  for (int c = 0; c < 4; ++c) {
    const RealPair& p = m_BoardPoints[corners[c]];
    const RealPair& s = m_ScreenPoints[corners[c]];
    quad[c] = p;
    const double rowX[8] = {p.x, p.y, 1, 0, 0, 0, -p.x * s.x, -p.y * s.x};
    const double rowY[8] = {0, 0, 0, p.x, p.y, 1, -p.x * s.y, -p.y * s.y};
    memcpy(a[c], rowX, sizeof rowX);
    memcpy(a[c + 4], rowY, sizeof rowY);
    b[c] = s.x;
    b[c + 4] = s.y;
  }
  double* coeffs = m_Coeffs[cell];
  const bool convex = StrictlyConvex(quad);
  const bool solved = convex && SolveGaussJordan(a, b);
  if (solved) memcpy(coeffs, b, sizeof b);
  // The denominator must keep one sign over the cell, or its horizon runs through it.
  double sign = 0;
  bool sameSide = solved;
  for (int c = 0; c < 4 && sameSide; ++c) {
    const double w = coeffs[6] * quad[c].x + coeffs[7] * quad[c].y + 1;
    const double s = w > kMinDenominator ? 1 : (w < -kMinDenominator ? -1 : 0);
    if (s == 0 || (sign != 0 && s != sign)) sameSide = false;
    sign = s;
  }
  m_CellOk[cell] = sameSide;
  m_WSign[cell] = sameSide ? sign : 0;
  if (!m_CellOk[cell]) {
    zlog::Message("%s: calibration cell %d is degenerate (its corners do not span a "
                  "quadrilateral); touches in it are ignored",
                  m_StyleName.c_str(), cell);
  }
}

bool CConversionATF::SolveGaussJordan(double a[8][8], double b[8]) {
  constexpr int n = 8;
  double scale = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) scale = std::fmax(scale, std::fabs(a[r][c]));
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  int used[n] = {};
  for (int step = 0; step < n; ++step) {
    double big = 0;
    int prow = -1, pcol = -1;
    // Rows in order, columns in order within a row; a later element wins a tie.
    for (int r = 0; r < n; ++r) {
      if (used[r]) continue;
      for (int c = 0; c < n; ++c) {
        if (used[c]) continue;
        if (std::fabs(a[r][c]) >= big) {
          big = std::fabs(a[r][c]);
          prow = r;
          pcol = c;
        }
      }
    }
    if (prow < 0 || !(big > kSingularPivot * scale)) return false;
    used[pcol] = 1;
    if (prow != pcol) {
      for (int c = 0; c < n; ++c) std::swap(a[prow][c], a[pcol][c]);
      std::swap(b[prow], b[pcol]);
    }
    const double inv = 1.0 / a[pcol][pcol];
    a[pcol][pcol] = 1;
    for (int c = 0; c < n; ++c) a[pcol][c] *= inv;
    b[pcol] *= inv;
    for (int r = 0; r < n; ++r) {
      if (r == pcol) continue;
      const double f = a[r][pcol];
      a[r][pcol] = 0;
      for (int c = 0; c < n; ++c) a[r][c] -= a[pcol][c] * f;
      b[r] -= b[pcol] * f;
    }
  }
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(b[i])) return false;
  return true;
}

void CConversionATF::WidenOuterRing() {
  const int n = m_Rows * m_Cols;
  if (n < 4 || n > kMaxPoints) return;
  const RealPair first = m_BoardPoints[0];
  const RealPair last = m_BoardPoints[n - 1];
  const double topY = first.y > last.y ? kBoardHeight : 0;
  const double bottomY = first.y > last.y ? 0 : kBoardHeight;
  const double leftX = first.x > last.x ? kBoardWidth : 0;
  const double rightX = first.x > last.x ? 0 : kBoardWidth;
  for (int i = 0; i < m_Cols; ++i) {
    m_BoardPoints[i * m_Rows].y = topY;
    m_BoardPoints[i * m_Rows + m_Rows - 1].y = bottomY;
  }
  for (int j = 0; j < m_Rows; ++j) {
    m_BoardPoints[j].x = leftX;
    m_BoardPoints[(m_Cols - 1) * m_Rows + j].x = rightX;
  }
}

int CConversionATF::FindCell(int x, int y) const {
  for (int cell = 0; cell < CellCount() && cell < kMaxCells; ++cell) {
    const int k = CellTopLeft(cell);
    const int corners[4] = {k, k + m_Rows, k + m_Rows + 1, k + 1};
    IPoint ring[4];
    for (int c = 0; c < 4; ++c)
      ring[c] = {TruncCoord(m_BoardPoints[corners[c]].x), TruncCoord(m_BoardPoints[corners[c]].y)};
    if (QuadContains(ring, x, y)) return cell;
  }
  return -1;
}

bool CConversionATF::ConvertChecked(double x, double y, ScreenPoint& out) const {
  if (m_Cols <= 1 || m_Rows <= 1) return false;
  if (!(std::fabs(x) < kCoordLimit) || !(std::fabs(y) < kCoordLimit)) return false;
  const int xi = static_cast<int>(x);
  const int yi = static_cast<int>(y);
  const int cell = FindCell(xi, yi);
  if (cell < 0) return false;
  // A degenerate cell, or a point beyond its transform's horizon, would throw the pointer
  // anywhere: no position at all.
  if (!CellUsable(cell)) return false;
  const double* c = m_Coeffs[cell];
  const double w = c[6] * xi + c[7] * yi + 1;
  if (!(w * m_WSign[cell] > kMinDenominator)) return false;
  const double sx = (c[0] * xi + c[1] * yi + c[2]) / w;
  const double sy = (c[3] * xi + c[4] * yi + c[5]) / w;
  if (!(std::fabs(sx) < kCoordLimit) || !(std::fabs(sy) < kCoordLimit)) return false;
  const int X = static_cast<int>(sx);
  const int Y = static_cast<int>(sy);
  const bool onScreen = X >= 0 && X <= m_ScreenWidth && Y >= 0 && Y <= m_ScreenHeight;
  // The targets were laid out over the area at initialisation; it may have moved since.
  const monitorarea::Rect area = monitorarea::Current();
  if (!area.Empty() && m_ScreenWidth > 0 && m_ScreenHeight > 0) {
    out.x = area.x + static_cast<int>(static_cast<double>(X) * area.width / m_ScreenWidth);
    out.y = area.y + static_cast<int>(static_cast<double>(Y) * area.height / m_ScreenHeight);
  } else {
    out.x = X;
    out.y = Y;
  }
  return onScreen;
}

ScreenPoint CConversionATF::Convert(double x, double y) const {
  ScreenPoint p;
  if (!ConvertChecked(x, y, p)) return ScreenPoint();
  return p;
}

void CConversionATF::GetScanWindow(int window[4]) const {
  for (int i = 0; i < 4; ++i) window[i] = m_ScanWindow[i];
}

void CConversionATF::PackedScanWindow(uint64_t& first, uint64_t& second) const {
  PackScanWindow(m_ScanWindow[1], m_ScanWindow[0], m_ScanWindow[2], m_ScanWindow[3], first, second);
}

void CConversionATF::PackScanWindow(int xMin, int xMax, int yMin, int yMax, uint64_t& first,
                                    uint64_t& second) {
  auto half = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); };
  first = (half(xMin) << 32) | half(xMax);
  second = (half(yMax) << 32) | half(yMin);
}
