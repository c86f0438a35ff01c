/*
 * Arms a size window by kind, gathers sizes that fall inside it, then hands back their truncated
 * mean and switches itself off, so each measurement needs a fresh Set.
 */
#include "IrMeasure.h"

namespace {

struct Window {
  int min;
  int max;
};
// By kind: off, then small, middle and large touches (frame units, both ends included).
const Window kWindows[] = {{0, 0}, {0, 10}, {3, 20}, {10, 80}};
constexpr int kKinds = sizeof kWindows / sizeof kWindows[0];

}  // namespace

bool CIrMeasure::Set(int kind) {
  if (kind < 0 || kind >= kKinds) return false;
  m_nKind = kind;
  m_nMin = kWindows[kind].min;
  m_nMax = kWindows[kind].max;
  m_nCount = 0;
  return true;
}

bool CIrMeasure::Feed(int size, int& average) {
  if (m_nKind == 0) return false;
  // Storing the thirtieth size still returns false; the next call, whatever its size, yields the
  // mean.
  if (m_nCount < kSamples) {
    if (size >= m_nMin && size <= m_nMax) m_Samples[m_nCount++] = size;
    return false;
  }
  long sum = 0;
  for (int s : m_Samples) sum += s;
  average = static_cast<int>(sum / kSamples);
  m_nKind = 0;
  m_nCount = 0;
  return true;
}
