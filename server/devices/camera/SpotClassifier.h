// Sorts a frame's spots into touches (up to two, with their centroids) and large spots (a hand,
// a sleeve, glare). A large spot that stays in place long enough asks for the background to be
// learned again.
#pragma once

#include <cstdint>

#include "CamEntry.h"
#include "CamSettings.h"
#include "SpotFinder.h"

class CSpotClassifier {
 public:
  // Fills the entry's points with the touches' centroids; returns the number of touches.
  // relearn is set when a large spot has stayed more than BkUdV frames.
  int Classify(const CSpotFinder& spots, const uint8_t* rgb, const ScanWindow& window,
               const CCamSettings& settings, CamEntry* entry, bool* relearn);
  void ClearStay() { m_nStay = 0; }
  int Stay() const { return m_nStay; }

  // Brightness-weighted centre of the 19 x 19 pixels around the spot's middle, pulled inside the
  // window (and the frame); camera pixels.
  static void Centroid(const uint8_t* rgb, const CamSpot& spot, const ScanWindow& window,
                       double* x, double* y);

 private:
  void SeeLargeSpot(const CamSpot& spot, const CCamSettings& settings);

  CamSpot m_Remembered{};
  bool m_bRemembered = false;
  int m_nStay = 0;
};
