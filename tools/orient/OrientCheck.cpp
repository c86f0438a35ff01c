/*
 * Chooses the targets for the check after a calibration and measures how far the clicks fell from
 * them. CheckCentres works from the cells between the calibration points, Evaluate pairs targets
 * and clicks by index, and CheckBandFor finds a gap between rows of check targets for the text.
 * Positions and distances are in pixels of the area.
 */
#include "OrientCheck.h"

#include <algorithm>
#include <cmath>

namespace orient {

std::vector<Centre> CheckCentres(int points, int areaWidth, int areaHeight) {
  const std::vector<Centre> t = TargetCentres(points, areaWidth, areaHeight);
  const Grid g = GridFor(points);
  std::vector<Centre> out;
  const int parts = (g.columns == 2 && g.rows == 2) ? 2 : 1;  // a single cell is quartered
  for (int c = 0; c + 1 < g.columns; ++c) {
    for (int r = 0; r + 1 < g.rows; ++r) {
      // The centres are column-major, so a cell's corners are one column and one row apart. With 9
      // points, cell c = 1, r = 0 runs from index 3 to index 7.
      const Centre& tl = t[c * g.rows + r];
      const Centre& br = t[(c + 1) * g.rows + r + 1];
      for (int i = 0; i < parts; ++i)
        for (int j = 0; j < parts; ++j)
          out.push_back({tl.x + (br.x - tl.x) * (2 * i + 1) / (2.0 * parts),
                         tl.y + (br.y - tl.y) * (2 * j + 1) / (2.0 * parts)});
    }
  }
  return out;
}

CheckResult Evaluate(const std::vector<Centre>& targets, const std::vector<Centre>& clicks,
                     int areaHeight) {
  CheckResult r;
  // A surplus on either side is ignored, and with no pair the zero result is returned before the
  // division.
  const std::size_t n = std::min(targets.size(), clicks.size());
  if (n == 0) return r;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = std::hypot(clicks[i].x - targets[i].x, clicks[i].y - targets[i].y);
    sum += d;
    r.worst = std::max(r.worst, d);
  }
  r.average = sum / n;
  // Only the worst distance decides, so one bad click is enough: the limit is 21.6 px for a height
  // of 1080.
  r.large = r.worst > kLargeErrorShare * areaHeight;
  return r;
}

}  // namespace orient

namespace orient {

TextBand CheckBandFor(int points, int areaWidth, int areaHeight) {
  std::vector<double> rows;
  for (const Centre& c : CheckCentres(points, areaWidth, areaHeight))
    if (std::find(rows.begin(), rows.end(), c.y) == rows.end()) rows.push_back(c.y);
  std::sort(rows.begin(), rows.end());
  const int ring = RingRadius(points, areaWidth, areaHeight);
  if (rows.size() < 2) return {areaHeight / 2, areaHeight / 2};
  std::size_t best = 0;
  double bestDistance = 1e18;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const double mid = (rows[i] + rows[i + 1]) / 2;
    const double distance = std::fabs(mid - areaHeight / 2.0);
    // The half pixel keeps rounding from deciding a tie. With 20 points there are three rows and
    // two gaps equally far from the middle, and the upper one wins.
    if (distance < bestDistance - 0.5) {
      bestDistance = distance;
      best = i;
    }
  }
  return {static_cast<int>((rows[best] + rows[best + 1]) / 2),
          static_cast<int>(rows[best + 1] - rows[best]) - 2 * ring};
}

}  // namespace orient
