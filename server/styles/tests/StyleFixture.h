// A work thread of any style over a scripted board, stepped report by report, with a recording
// pointer, a recording application, a private copy of the shipped configuration and a virtual
// clock (pauses return at once and move it on).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConfigXML.h"
#include "Globals.h"
#include "ScreenSize.h"
#include "StyleTable.h"
#include "TempDir.h"
#include "VirtualClock.h"
#include "WorkFakes.h"
#include "ZynBoardWorkBase.h"

// Opens the protected steps of a style to the tests.
template <class Style>
class Exposed : public Style {
 public:
  using Style::Style;
  using Style::GetDataType;
  using Style::ParseData;
  using Style::CheckData;
  unsigned char* Buffer() { return this->m_pBuf; }
  void Load(const std::vector<unsigned char>& report) {
    std::copy(report.begin(), report.end(), this->m_pBuf);
  }
};

class StyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen::SetSizeSource([] { return ScreenSize{1920, 1080}; });
    config = dir.Write("Config/config.xml", ReadFileText(BOARD_DEFAULT_CONFIG));
    // These tests check where each style puts the pointer, with the style's own smoothing; the
    // stroke filter that follows every style, and the switch that leaves the styles' trailing
    // smoothers out, have their own tests (server/input).
    {
      CConfigXML cfg;
      ASSERT_TRUE(cfg.Open(config.c_str()));
      int count = 0;
      const styles::StyleRow* rows = styles::Rows(count);
      for (int i = 0; i < count; ++i)
        if (rows[i].section) {
          cfg.SetInt(rows[i].section, "Constants", "STROKE_FILTER", 0);
          cfg.SetInt(rows[i].section, "Constants", "STYLE_SMOOTHING", 1);
        }
      ASSERT_TRUE(cfg.Save());
    }
    g_bWhiteboardStarted = false;
    g_bInBoardFrame = false;
  }
  void TearDown() override { screen::SetSizeSource(nullptr); }

  WorkEnvironment Env() {
    WorkEnvironment env;
    env.configPath = config;
    env.clock = clock;
    env.makeMouse = [this](const std::string& style) {
      return std::make_unique<RecordingMouse>(style, &pointer, &pointerLock);
    };
    return env;
  }

  // A work thread over a fake board, initialised but not running: tests step its loop.
  template <class Style>
  std::unique_ptr<Exposed<Style>> Make(bool hardwareKeys = true) {
    device = new FakeDevice(hardwareKeys);
    auto work = std::make_unique<Exposed<Style>>(Env());
    EXPECT_TRUE(work->Init(device));
    return work;
  }

  void Feed(CZynBoardWorkBase& work, const std::vector<unsigned char>& report) {
    device->Push(report);
    work.ReadOnce();
  }

  void SetConfig(const char* section, const char* key, const char* attr, const std::string& value) {
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(config.c_str()));
    ASSERT_TRUE(cfg.SetString(section, key, attr, value.c_str()));
    ASSERT_TRUE(cfg.Save());
  }

  int CountOf(const std::string& what) {
    std::lock_guard<std::mutex> lock(pointerLock);
    return static_cast<int>(std::count(pointer.begin(), pointer.end(), what));
  }
  int MovesOf() {
    std::lock_guard<std::mutex> lock(pointerLock);
    return static_cast<int>(std::count_if(pointer.begin(), pointer.end(), [](const std::string& s) {
      return s.rfind("move ", 0) == 0;
    }));
  }
  std::vector<std::string> Pointer() {
    std::lock_guard<std::mutex> lock(pointerLock);
    return pointer;
  }
  void ClearPointer() {
    std::lock_guard<std::mutex> lock(pointerLock);
    pointer.clear();
  }
  // The application calls that start with `prefix`, in order.
  std::vector<std::string> AppCalls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : app.Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  TempDir dir;
  std::string config;
  std::shared_ptr<CVirtualClock> clock = std::make_shared<CVirtualClock>();
  FakeApp app;
  FakeDevice* device = nullptr;
  std::vector<std::string> pointer;
  std::mutex pointerLock;
};
