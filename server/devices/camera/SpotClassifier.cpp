/*
 * Turns the rectangles found in one frame into at most two touch points and a request to relearn
 * the background. Classify tests each spot's size: large ones go to SeeLargeSpot, which counts
 * sightings in one place, and small, roughly square ones go to Centroid. The remembered spot and
 * its count carry over between calls, so frames must come in order.
 */
#include "SpotClassifier.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kHalf = 9;  // the centroid window is 2 * kHalf + 1 pixels wide

// The window's middle on one axis: pulled in from the window's ends, then kept in the frame.
int PullIn(int centre, int start, int end, int frame) {
  if (centre + 8 >= end) centre = end - 10;
  // Runs second, so the start wins in a window too narrow for both.
  if (centre - 8 <= start) centre = start + 9;
  // Centroid reads 9 pixels either way unchecked, so on a 320 axis the middle must stay within 9
  // to 310.
  return std::clamp(centre, kHalf, frame - 1 - kHalf);
}

}  // namespace

void CSpotClassifier::Centroid(const uint8_t* rgb, const CamSpot& spot, const ScanWindow& w,
                               double* x, double* y) {
  const int cx = PullIn((spot.xMin + spot.xMax) / 2, w.xStart, w.xEnd, kCamWidth);
  const int cy = PullIn((spot.yMin + spot.yMax) / 2, w.yStart, w.yEnd, kCamHeight);
  // An all-black patch leaves total at 0; the patch's middle is then the answer.
  double sumX = 0, sumY = 0, total = 0;
  for (int j = -kHalf; j <= kHalf; ++j) {
    const uint8_t* p = rgb + (static_cast<size_t>(cy + j) * kCamWidth + (cx - kHalf)) * 3;
    for (int i = -kHalf; i <= kHalf; ++i, p += 3) {
      const int b = p[0] + p[1] + p[2];
      sumX += static_cast<double>(cx + i) * b;
      sumY += static_cast<double>(cy + j) * b;
      total += b;
    }
  }
  *x = total > 0 ? sumX / total : cx;
  *y = total > 0 ? sumY / total : cy;
}

void CSpotClassifier::SeeLargeSpot(const CamSpot& s, const CCamSettings& settings) {
  if (!m_bRemembered) {
    m_Remembered = s;
    m_bRemembered = true;
    m_nStay = 1;
    return;
  }
  const CamSpot& r = m_Remembered;
  const int near = settings.nBkAreaV;
  // Compared with the first sighting, which is not updated, so a slowly drifting spot stops
  // counting.
  if (abs(s.xMax - r.xMax) < near && abs(s.xMin - r.xMin) < near && abs(s.yMin - r.yMin) < near &&
      abs(s.yMax - r.yMax) < near)
    ++m_nStay;
}

// The used flags are set here but not cleared, so the entry must come in fresh.
int CSpotClassifier::Classify(const CSpotFinder& spots, const uint8_t* rgb, const ScanWindow& w,
                              const CCamSettings& s, CamEntry* entry, bool* relearn) {
  int touches = 0;
  bool large = false;
  for (int i = 0; i < spots.Count(); ++i) {
    const CamSpot& spot = spots.Spot(i);
    // Differences of inclusive edges: columns 10 to 14 give 4, and a spot one pixel wide has area
    // 0.
    const int width = spot.xMax - spot.xMin, height = spot.yMax - spot.yMin;
    const int area = width * height;
    if (area > s.nSqrLtV) {
      SeeLargeSpot(spot, s);
      large = true;
    } else if (touches < 2 && area < s.nSqrPenVMax && area > s.nSqrPenVMin &&
               abs(width - height) < s.nSqrPenHWV) {
      if (touches == 0) {
        Centroid(rgb, spot, w, &entry->x1, &entry->y1);
        entry->used1 = true;
      } else {
        Centroid(rgb, spot, w, &entry->x2, &entry->y2);
        entry->used2 = true;
      }
      ++touches;
    }
  }
  // One frame without a large spot restarts the count.
  if (!large) {
    m_nStay = 0;
    m_bRemembered = false;
  }
  *relearn = m_nStay > s.nBkUdV;
  return touches;
}
