// A recording stand-in for the application object.
#pragma once

#include <string>
#include <vector>

#include "BoardApp.h"

class FakeBoardApp : public IBoardApp {
 public:
  FakeBoardApp() { SetBoardApp(this); }
  ~FakeBoardApp() override { SetBoardApp(nullptr); }

  bool CreateWorkThread(int, CDeviceBase*) override { return false; }
  bool DestoryWorkThread(const DeviceRecord&) override { return false; }
  void PostAction(int) override {}
  void NotifyClient(const std::string& text) override { notified.push_back(text); }
  void SendToWhiteboard(const char*, int) override {}
  void UpdateLinkState(bool) override {}
  void ReloadCalibration() override { ++reloads; }
  bool ConnectDual(int) override { return false; }
  void DisconnectDual() override {}
  void SendDualPoint(int, int, int) override {}
  void SimulateRemoval(const DeviceRecord&) override {}
  void RescanCameras() override {}
  bool IsWorking() override { return true; }
  int WorkStyleCode() override { return 20; }
  std::string WorkStyleName() override { return "ZynBoardWorkETPD"; }
  bool WorkCommand(int, int) override { return false; }
  bool IsTimerRunning(int) override { return false; }
  void StopTimer(int) override {}

  std::vector<std::string> notified;
  int reloads = 0;
};
