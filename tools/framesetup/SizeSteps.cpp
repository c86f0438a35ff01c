#include "SizeSteps.h"

const char* CSizeSteps::AutoItem(Step step) {
  switch (step) {
    case kPen: return "auto1";
    case kFinger: return "auto2";
    case kPalm: return "auto3";
    default: return "auto0";
  }
}

const char* CSizeSteps::Guide(Step step) {
  switch (step) {
    case kPen: return "touch with the pen";
    case kFinger: return "touch with a finger";
    case kPalm: return "lay your palm";
    default: return "";
  }
}

bool CSizeSteps::Take(int size) {
  if (!Running()) return false;
  m_Results[m_Step] = size;
  m_Step = static_cast<Step>(m_Step + 1);
  return true;
}

bool CSizeSteps::Thresholds(int scale, int& value1, int& value2) const {
  const int pen = m_Results[kPen], finger = m_Results[kFinger], palm = m_Results[kPalm];
  if (m_Step != kDone || !(pen < finger && finger < palm) || scale < 1) return false;
  // Half-way, and strictly between the two sizes where there is room: the IR frame counts a
  // pen at or below VALUE1_T, the two-point frames below it.
  value1 = scale * (pen + finger) / 2;
  if (value1 <= scale * pen) value1 = scale * pen + 1;
  value2 = scale * (finger + palm) / 2;
  return true;
}
