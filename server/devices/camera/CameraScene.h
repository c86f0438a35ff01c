// What a simulated camera sees: the board's dim background with sensor noise, and the lit spots,
// blink codes, stalls and fills that board-sim asks for. The picture follows the camera's
// exposure, gain and brightness controls, so the start-up tuning sees a camera that reacts.
// Commands arrive on the simulator's reader thread, frames are made on the capture thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "SimCameraCommand.h"

class CCameraScene {
 public:
  using Clock = std::chrono::steady_clock;

  // The control values a frame is made with.
  struct Picture {
    int exposure = kReferenceExposure;
    int brightness = 0;
    int gain = 0;
  };
  // Exposure at which the scene's light levels are given.
  static constexpr int kReferenceExposure = 156;
  static constexpr int kMaxSpots = 8;

  explicit CCameraScene(uint32_t seed = 1);

  void Apply(const SimCameraCommand& command);
  void SetSpots(const std::vector<SimSpot>& spots);
  // The camera was unplugged: its node fails from now on.
  void SetGone();
  bool Gone() const;
  // No frames before this moment (a stall).
  Clock::time_point StalledUntil() const;
  // How the camera's driver behaves when its node is next opened.
  SimCameraDriver Driver() const;

  // Makes the next frame (a blink code moves on by one frame): YUYV, width x height x 2 bytes.
  void Render(uint8_t* yuyv, int width, int height, const Picture& picture);

 private:
  struct BlinkStep {
    bool lit;
    int frames;
  };
  // The spots of the frame about to be made; moves a running blink code on.
  std::vector<SimSpot> NextFrameSpots();
  void StartKey(int key, const SimSpot& at);
  uint32_t Random();

  mutable std::mutex m_Mutex;
  std::vector<SimSpot> m_Spots;
  int m_nFill = SimCameraCommand::kScene;
  std::vector<BlinkStep> m_Blink;
  size_t m_nBlinkStep = 0;
  int m_nBlinkFrame = 0;
  SimSpot m_BlinkAt;
  Clock::time_point m_StallUntil{};
  bool m_bGone = false;
  SimCameraDriver m_Driver;
  uint32_t m_nRandom;
  std::vector<int> m_Luma;  // scratch, reused from frame to frame
};
