// The X pointer as a client sees it: every motion on the root window with its position, and the
// presses and releases of button 1, in order (XI2: XI_Motion, XI_RawButtonPress/Release).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _XDisplay Display;

class CPointerTrace {
 public:
  struct Event {
    enum Kind { kMotion, kPress, kRelease } kind;
    double x;
    double y;
    int64_t ns;  // CLOCK_MONOTONIC at receipt
  };

  bool Start(const std::string& display);
  ~CPointerTrace();

  void Clear();
  std::vector<Event> Take();
  // Waits until a release has been seen (true) or timeoutMs passed.
  bool WaitRelease(int timeoutMs);

 private:
  void Loop();

  Display* m_pDisplay = nullptr;
  int m_nOpcode = 0;
  double m_X = 0;
  double m_Y = 0;
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false};
  std::mutex m_Mutex;
  std::vector<Event> m_Events;
};
