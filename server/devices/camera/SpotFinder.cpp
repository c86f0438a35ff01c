#include "SpotFinder.h"

#include <algorithm>

int CSpotFinder::Find(const uint8_t* rgb, const uint8_t* background, const ScanWindow& w,
                      const CCamSettings& s) {
  m_nSpots = 0;
  m_nLive = 0;
  m_bTruncated = false;
  for (int y = w.yStart; y < w.yEnd; ++y) {
    KeepLive(y, s.nSqrV);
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

void CSpotFinder::KeepLive(int y, int join) {
  int kept = 0;
  for (int k = 0; k < m_nLive; ++k)
    if (y <= m_Spots[m_Live[k]].yMax + join) m_Live[kept++] = m_Live[k];
  m_nLive = kept;
}

// The first spot whose rectangle, grown by join on every side, holds the pixel takes it. Those out
// of reach (see KeepLive) cannot hold it, so the first live one that does is the first of all.
void CSpotFinder::Add(int x, int y, int join) {
  for (int k = 0; k < m_nLive; ++k) {
    CamSpot& s = m_Spots[m_Live[k]];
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
  m_Live[m_nLive++] = m_nSpots;
  m_Spots[m_nSpots++] = CamSpot{x, x, y, y};
}
