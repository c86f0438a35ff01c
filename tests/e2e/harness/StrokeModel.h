// Plays the driver's smoothing of one stroke, report by report: where the pointer must be after
// each position of a stroke on a board of this smoothing.
#pragma once

#include "BoardFamily.h"

class StrokeModel {
 public:
  explicit StrokeModel(rig::Smoothing kind) : m_Kind(kind) {}
  // The pointer after a report converted to `in`; b is the UI board's b of the report.
  rig::Pixel Next(rig::Pixel in, int b = 0);

 private:
  rig::Smoothing m_Kind;
  int m_nCount = 0;
  rig::Pixel m_Last{0, 0}, m_A{0, 0}, m_B{0, 0};
};
