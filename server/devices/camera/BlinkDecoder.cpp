#include "BlinkDecoder.h"

#include "CamEntry.h"

namespace {

bool AllBetween(const double* ratios, double lo, double hi) {
  for (int i = 0; i < 4; ++i)
    if (!(ratios[i] > lo && ratios[i] < hi)) return false;
  return true;
}

}  // namespace

void CBlinkDecoder::Record(int length, int kind) {
  for (int i = 0; i < 4; ++i) m_History[i] = m_History[i + 1];
  m_History[4] = Part{length, kind};
}

int CBlinkDecoder::KeyCode(const CCamSettings& s) const {
  static const int kPattern[5] = {1, 0, 1, 0, 1};
  for (int i = 0; i < 5; ++i)
    if (m_History[i].kind != kPattern[i] || m_History[i].length <= 0) return -1;
  const int last = m_History[3].length;
  if (last >= s.nKeyMax) return -1;
  const double L = last;
  const double ratios[4] = {L / m_History[0].length, L / m_History[1].length,
                            L / m_History[2].length, L / m_History[4].length};
  if (last <= 16 && AllBetween(ratios, 1.5, 2.7)) return CamEntry::kFrontKey;
  if (AllBetween(ratios, 3, 5.4)) return CamEntry::kBackKey;
  return -1;
}

CBlinkDecoder::Output CBlinkDecoder::Feed(bool touched, const CCamSettings& s) {
  Output out;
  if (touched) {
    ++m_nRun;
    m_bSeen = true;
    if (m_nPause > 0 && m_nRun == 1) Record(m_nPause, 0);
    m_nPause = 0;
    m_bLongRun = false;
    out.spots = true;
    return out;
  }
  if (m_nPause < kPauseCap) ++m_nPause;
  if (m_nRun > 0 && m_nPause == 1) {
    Record(m_nRun, 1);
    out.marker = KeyCode(s);
  }
  // A run of one or two frames stays open: it goes on with the next touch frame. Not past a
  // pause longer than any inside a code, though: a brief tap would otherwise lengthen the first
  // run of the next key code, however much later, and that code would be lost.
  if (m_nRun > 2) {
    m_bLongRun = true;
    m_nRun = 0;
  } else if (m_nRun > 0 && m_nPause >= s.nKeyMax) {
    m_nRun = 0;
  }
  if ((m_nPause > 2 && m_bLongRun) || (m_bSeen && m_nPause > 10)) {
    out.marker = CamEntry::kLifted;
    m_bLongRun = m_bSeen = false;
  }
  return out;
}
