// An application that does nothing and has no board: the base of the stand-ins that tests
// install with SetBoardApp, so each overrides only what it records.
#pragma once

#include <string>

#include "BoardApp.h"

class NullBoardApp : public IBoardApp {
 public:
  bool CreateWorkThread(int, CDeviceBase*) override { return false; }
  bool DestoryWorkThread(const DeviceRecord&) override { return false; }
  void PostAction(int) override {}
  void NotifyClient(const std::string&) override {}
  void SendToWhiteboard(const char*, int) override {}
  void UpdateLinkState(bool) override {}
  void ReloadCalibration() override {}
  bool ConnectDual(int) override { return false; }
  void DisconnectDual() override {}
  void SendDualPoint(int, int, int) override {}
  void SimulateRemoval(const DeviceRecord&) override {}
  void RescanCameras() override {}
  bool IsWorking() override { return false; }
  int WorkStyleCode() override { return -1; }
  std::string WorkStyleName() override { return std::string(); }
  bool WorkCommand(int, int) override { return false; }
  bool IsTimerRunning(int) override { return false; }
  void StopTimer(int) override {}
};
