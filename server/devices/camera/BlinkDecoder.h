// Turns the rhythm of frames with and without touches into the pen's key codes and the end of a
// touch. The pen blinks its tip: lit 3, dark 3, lit 3, dark L, lit 3 frames, where the last pause
// L is about twice (front key) or four times (back key) every other part.
#pragma once

#include "CamSettings.h"

class CBlinkDecoder {
 public:
  // What a frame produced: the frame's spots are queued, and at most one marker (CamEntry kind).
  struct Output {
    bool spots = false;
    int marker = -1;
  };

  Output Feed(bool touched, const CCamSettings& settings);

 private:
  struct Part {
    int length = 0;
    int kind = -1;  // 1 run of lit frames, 0 pause
  };
  void Record(int length, int kind);
  // The key marker the history spells, or -1.
  int KeyCode(const CCamSettings& settings) const;

  static constexpr int kPauseCap = 1 << 30;  // a dark board for months must not overflow

  int m_nRun = 0;
  int m_nPause = 0;
  Part m_History[5];  // oldest first
  bool m_bLongRun = false;  // a run of more than 2 frames has ended
  bool m_bSeen = false;     // a touch frame since the last all-lifted marker
};
