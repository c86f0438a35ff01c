// A recording stand-in for the application object.
#pragma once

#include <string>
#include <vector>

#include "NullBoardApp.h"

class FakeBoardApp : public NullBoardApp {
 public:
  // Registers itself for its own lifetime. Keep just one instance alive at a time, because
  // destroying one clears the registration even if another has taken it over since.
  FakeBoardApp() { SetBoardApp(this); }
  ~FakeBoardApp() override { SetBoardApp(nullptr); }

  void NotifyClient(const std::string& text) override { notified.push_back(text); }
  void ReloadCalibration() override { ++reloads; }
  bool IsWorking() override { return true; }
  int WorkStyleCode() override { return 20; }
  std::string WorkStyleName() override { return "ZynBoardWorkETPD"; }

  std::vector<std::string> notified;
  int reloads = 0;
};
