// A clock for tests: time moves only when the test says so; pauses are logged, not slept.
#pragma once

#include <string>
#include <vector>

#include "MouseCtrlClock.h"

class CMouseCtrlManualClock : public CMouseCtrlClock {
 public:
  explicit CMouseCtrlManualClock(std::vector<std::string>* log = nullptr) : m_pLog(log) {}
  int64_t NowMs() override { return m_nNow; }
  void Pause(int micros) override {
    if (m_pLog) m_pLog->push_back("pause " + std::to_string(micros));
  }
  void Advance(int64_t ms) { m_nNow += ms; }

 private:
  int64_t m_nNow = 1000000;
  std::vector<std::string>* m_pLog;
};
