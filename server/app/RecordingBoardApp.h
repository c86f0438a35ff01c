// The stand-in application the control-channel, local-link and calibration tests share: it
// records what they ask of it, and a switch says whether a board (an ETPD pen board) works.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "NullBoardApp.h"

class RecordingBoardApp : public NullBoardApp {
 public:
  bool working = false;
  std::vector<std::pair<int, int>> commands;  // work-thread commands (number, value)
  std::vector<std::string> notified;          // texts for the control channel's client
  int reloads = 0;
  int rescans = 0;

  void NotifyClient(const std::string& text) override { notified.push_back(text); }
  void ReloadCalibration() override { ++reloads; }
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
