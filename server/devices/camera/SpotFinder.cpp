#include "SpotFinder.h"

#include <algorithm>

int CSpotFinder::Find(const uint8_t* rgb, const uint8_t* background, const ScanWindow& w,
                      const CCamSettings& s) {
  m_nSpots = 0;
  m_bTruncated = false;
  for (int y = w.yStart; y < w.yEnd; ++y) {
    const size_t row = static_cast<size_t>(y) * kCamWidth * 3;
    const uint8_t* p = rgb + row + static_cast<size_t>(w.xStart) * 3;
    const uint8_t* b = background + row + static_cast<size_t>(w.xStart) * 3;
    for (int x = w.xStart; x < w.xEnd; ++x, p += 3, b += 3) {
      const int bright = p[0] + p[1] + p[2];
      if (bright <= s.nNewV) continue;
      if (bright - (b[0] + b[1] + b[2]) <= s.nBkUpV) continue;
      Add(x, y, s.nSqrV);
    }
  }
  return m_nSpots;
}

// The first spot whose rectangle, grown by join on every side, holds the pixel takes it.
void CSpotFinder::Add(int x, int y, int join) {
  for (int i = 0; i < m_nSpots; ++i) {
    CamSpot& s = m_Spots[i];
    if (x >= s.xMin - join && x <= s.xMax + join && y >= s.yMin - join && y <= s.yMax + join) {
      s.xMin = std::min(s.xMin, x);
      s.xMax = std::max(s.xMax, x);
      s.yMin = std::min(s.yMin, y);
      s.yMax = std::max(s.yMax, y);
      return;
    }
  }
  if (m_nSpots == kMaxSpots) {
    m_bTruncated = true;
    return;
  }
  m_Spots[m_nSpots++] = CamSpot{x, x, y, y};
}
