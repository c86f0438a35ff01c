// The guided measurement of frame-setup: pen, finger, palm in turn, one measured size each, and
// the thresholds that tell them apart.
//
// The daemon classifies a touch of size s as pen when scale*s <= VALUE1_T, as palm when
// scale*s > VALUE2_T, and as finger in between; so the thresholds lie half-way between the pen's
// and the finger's size, and between the finger's and the palm's.
#pragma once

#include <string>

class CSizeSteps {
 public:
  enum Step { kPen, kFinger, kPalm, kDone, kIdle };

  void Start() { m_Step = kPen; }
  void Cancel() { m_Step = kIdle; }
  Step Current() const { return m_Step; }
  bool Running() const { return m_Step <= kPalm; }
  // The item that starts the daemon's measurement of this step ("auto1".."auto3"); "auto0" ends it.
  static const char* AutoItem(Step step);
  // What the user is asked to do.
  static const char* Guide(Step step);

  // A measured size for the running step; moves to the next. False when no step runs.
  bool Take(int size);
  int Result(Step step) const { return step <= kPalm ? m_Results[step] : 0; }

  // The thresholds from the three results, for a style whose thresholds compare scale*size.
  // False when the sizes are not pen < finger < palm (nothing could be told apart).
  bool Thresholds(int scale, int& value1, int& value2) const;

 private:
  Step m_Step = kIdle;
  int m_Results[3] = {0, 0, 0};
};
