// Finds the bright spots of a frame: pixels that are bright and well above the learned
// background, gathered into rectangles. One pass over the scan window, no allocation.
#pragma once

#include <cstdint>

#include "CamEntry.h"
#include "CamSettings.h"

class CSpotFinder {
 public:
  // A frame of pure noise or glare could otherwise make thousands of spots; lit pixels that
  // would start a spot beyond this many are left out.
  static constexpr int kMaxSpots = 64;

  // rgb and background: kCamWidth x kCamHeight RGB. The window must lie inside the frame.
  int Find(const uint8_t* rgb, const uint8_t* background, const ScanWindow& window,
           const CCamSettings& settings);

  int Count() const { return m_nSpots; }
  const CamSpot& Spot(int i) const { return m_Spots[i]; }
  // Whether lit pixels were left out because the list was full.
  bool Truncated() const { return m_bTruncated; }

 private:
  void Add(int x, int y, int join);
  // Drops the spots that no pixel of row y or below can join any more.
  void KeepLive(int y, int join);

  CamSpot m_Spots[kMaxSpots];
  int m_nSpots = 0;
  // The spots a pixel of the current row may join, in list order. The scan goes down the rows,
  // so a spot ending more than the joining distance above it is out of reach for good; without
  // this list, every lit pixel of a frame full of lone specks was tried against all the spots.
  int m_Live[kMaxSpots];
  int m_nLive = 0;
  bool m_bTruncated = false;
};
