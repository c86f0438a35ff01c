// Application stand-in that logs the second user's pointer records as "dual CODE X Y".
#pragma once

#include <string>
#include <vector>

#include "NullBoardApp.h"

class CMouseCtrlFakeApp : public NullBoardApp {
 public:
  explicit CMouseCtrlFakeApp(std::vector<std::string>* log) : m_pLog(log) {}
  void SendDualPoint(int code, int x, int y) override {
    m_pLog->push_back("dual " + std::to_string(code) + " " + std::to_string(x) + " " + std::to_string(y));
  }


 private:
  std::vector<std::string>* m_pLog;
};
