// The contact-size service of the PS and PSD pen boards: the board reports how large the contact
// is, and the driver either tells the whiteboard application which tool touches the board
// (eraser, finger, pen) or, for a setup tool on the control channel, the measured value itself.
//
// Threads: the work thread classifies; the main thread loads the settings (command 5) and flips
// the report switch (command 6). Every field is a single atomic word, so neither needs the work
// thread's lock and a slow configuration file never holds up report handling.
#pragma once

#include <atomic>
#include <string>

class CPenContactSize {
 public:
  // Reads section/"DriverSet": VALUE1_T, VALUE2_T, GESTURE_T. A missing key element gives 0 for
  // all three; a missing attribute keeps the value held so far.
  void Load(const std::string& configPath, const std::string& section);

  // "earh" (at or below the first threshold), "pend" (above the second) or "moue" (between);
  // nullptr while the gesture switch is off.
  const char* Classify(int value) const;
  static bool IsEraser(const char* code);

  // Command 6: 1 on, 0 off; any other value is refused.
  bool SetReporting(int value);
  bool Reporting() const { return m_bReport; }

  int FirstThreshold() const { return m_nValue1; }
  int SecondThreshold() const { return m_nValue2; }
  int Gesture() const { return m_nGesture; }

 private:
  std::atomic<int> m_nValue1{0};   // VALUE1_T
  std::atomic<int> m_nValue2{0};   // VALUE2_T
  std::atomic<int> m_nGesture{0};  // GESTURE_T
  std::atomic<bool> m_bReport{false};
};
