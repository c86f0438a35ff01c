// A pointer object whose primitives are recorded as texts ("move X Y", "ldown", "lup",
// "rdown", "rup"); the pauses of its manual clock land in the same log ("pause 500").
#pragma once

#include <string>
#include <vector>

#include "MouseCtrlBase.h"
#include "MouseCtrlManualClock.h"

class CMouseCtrlRecorder : public CMouseCtrlBase {
 public:
  explicit CMouseCtrlRecorder(const std::string& styleName = "ZynBoardWorkTest");

  void LeftDown() override;
  void RightDown() override;
  void LeftUp() override;
  void RightUp() override;
  void MoveTo(int x, int y) override;

  std::vector<std::string>& Calls() { return m_Calls; }
  CMouseCtrlManualClock& Clock() { return m_Clock; }

 private:
  std::vector<std::string> m_Calls;
  CMouseCtrlManualClock m_Clock;
};
