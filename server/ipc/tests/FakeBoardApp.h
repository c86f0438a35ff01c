// A recording stand-in for the application: the control channel's calls, and a switch for
// whether a board works.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "NullBoardApp.h"

class FakeBoardApp : public NullBoardApp {
 public:
  bool working = false;
  std::vector<std::pair<int, int>> commands;
  int rescans = 0;

  void RescanCameras() override { ++rescans; }
  bool IsWorking() override { return working; }
  int WorkStyleCode() override { return working ? 20 : -1; }
  std::string WorkStyleName() override { return working ? "ZynBoardWorkETPD" : ""; }
  bool WorkCommand(int number, int value) override {
    if (!working) return false;
    commands.emplace_back(number, value);
    return true;
  }
};
