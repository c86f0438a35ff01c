// Application stand-in that logs the second user's pointer records as "dual CODE X Y".
#pragma once

#include <string>
#include <vector>

#include "BoardApp.h"

class CMouseCtrlFakeApp : public IBoardApp {
 public:
  explicit CMouseCtrlFakeApp(std::vector<std::string>* log) : m_pLog(log) {}
  void SendDualPoint(int code, int x, int y) override {
    m_pLog->push_back("dual " + std::to_string(code) + " " + std::to_string(x) + " " + std::to_string(y));
  }

  bool CreateWorkThread(int, CDeviceBase*) override { return false; }
  bool DestoryWorkThread(const DeviceRecord&) override { return false; }
  void PostAction(int) override {}
  void NotifyClient(const std::string&) override {}
  void SendToWhiteboard(const char*, int) override {}
  void UpdateLinkState(bool) override {}
  void ReloadCalibration() override {}
  bool ConnectDual(int) override { return false; }
  void DisconnectDual() override {}
  void SimulateRemoval(const DeviceRecord&) override {}
  void RescanCameras() override {}
  bool IsWorking() override { return false; }
  int WorkStyleCode() override { return -1; }
  std::string WorkStyleName() override { return ""; }
  bool WorkCommand(int, int) override { return false; }
  bool IsTimerRunning(int) override { return false; }
  void StopTimer(int) override {}

 private:
  std::vector<std::string>* m_pLog;
};
