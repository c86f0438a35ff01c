// A recording stand-in for the application: the control channel's calls, and a switch for
// whether a board works.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "BoardApp.h"

class FakeBoardApp : public IBoardApp {
 public:
  bool working = false;
  std::vector<std::pair<int, int>> commands;
  int rescans = 0;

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
  void RescanCameras() override { ++rescans; }
  bool IsWorking() override { return working; }
  int WorkStyleCode() override { return working ? 20 : -1; }
  std::string WorkStyleName() override { return working ? "ZynBoardWorkETPD" : ""; }
  bool WorkCommand(int number, int value) override {
    if (!working) return false;
    commands.emplace_back(number, value);
    return true;
  }
  bool IsTimerRunning(int) override { return false; }
  void StopTimer(int) override {}
};
