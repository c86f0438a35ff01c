// Plays the driver's smoothing of one stroke, report by report: where the pointer must be after
// each position of a stroke on a board of this smoothing. The style's own smoothing comes first
// (the family's, where its configuration keeps it on), then the daemon's stroke filter.
#pragma once

#include "BoardFamily.h"
#include "MouseCtrlStrokeFilter.h"

class StrokeModel {
 public:
  explicit StrokeModel(rig::Smoothing kind) : m_Kind(kind) {}
  // The pointer after a report converted to `in`; b is the UI board's b of the report.
  rig::Pixel Next(rig::Pixel in, int b = 0);

 private:
  rig::Pixel StyleNext(rig::Pixel in, int b);

  rig::Smoothing m_Kind;
  CMouseCtrlStrokeFilter m_Filter;
  int m_nCount = 0;
  rig::Pixel m_Last{0, 0}, m_A{0, 0}, m_B{0, 0};
};
