// The touch-size measuring service of the IR frame for setup tools: thirty sizes within a window
// from one touch are averaged, and the average goes to the tool with the next touch report.
#pragma once

class CIrMeasure {
 public:
  static constexpr int kSamples = 30;

  // Kind 0 switches measuring off; 1..3 choose the window (small, middle, large touches) and
  // start over. Any other kind is refused.
  bool Set(int kind);
  bool On() const { return m_nKind != 0; }
  int Kind() const { return m_nKind; }
  int Count() const { return m_nCount; }

  // A touch report's size while measuring. True (with the average) when thirty samples were
  // already stored: measuring then ends. A size outside the window is not stored.
  bool Feed(int size, int& average);
  // The samples must come from one touch.
  void TouchLifted() { m_nCount = 0; }

 private:
  int m_nKind = 0;
  int m_nMin = 0;
  int m_nMax = 0;
  int m_nCount = 0;
  int m_Samples[kSamples] = {};
};
