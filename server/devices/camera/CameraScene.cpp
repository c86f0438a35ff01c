#include "CameraScene.h"

#include <algorithm>
#include <cmath>

namespace {

// Light levels at the reference exposure, in luma steps: a dim board, very bright pen tips.
constexpr double kAmbient = 17;
constexpr double kAmbientSlope = 4;  // brighter towards the right edge
constexpr double kSpotPeak = 4000;
constexpr int kNoise = 2;  // +/- luma steps of sensor noise

// A pen's blink codes: lit 3, dark 3, lit 3, dark L, lit 3 frames (L = 6 front, 12 back), after
// a pause long enough to end any earlier touch, and followed by one that ends the code's own.
constexpr int kLead = 12;
constexpr int kTail = 20;

inline uint8_t Clamp(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// How much of a spot of this size lights a pixel at distance d: a flat core and a soft rim.
double SpotShare(double d, double size) {
  const double r = size / 2;
  if (d <= r - 1) return 1;
  if (d >= r + 1) return 0;
  return (r + 1 - d) / 2;
}

}  // namespace

CCameraScene::CCameraScene(uint32_t seed) : m_nRandom(seed ? seed : 1) {}

void CCameraScene::Apply(const SimCameraCommand& c) {
  switch (c.type) {
    case SimCameraCommand::kSpots:
      SetSpots(c.spots);
      break;
    case SimCameraCommand::kDark:
      SetSpots({});
      break;
    case SimCameraCommand::kKey:
      StartKey(c.key, c.spots.empty() ? SimSpot{160, 120, 8} : c.spots[0]);
      break;
    case SimCameraCommand::kStall: {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_StallUntil = Clock::now() + std::chrono::milliseconds(c.milliseconds);
      break;
    }
    case SimCameraCommand::kDriver: {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Driver = c.driver;
      break;
    }
    case SimCameraCommand::kFill: {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_nFill = c.fill;
      break;
    }
    default:
      break;
  }
}

void CCameraScene::SetSpots(const std::vector<SimSpot>& spots) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Blink.clear();
  m_Spots.assign(spots.begin(), spots.begin() + std::min<size_t>(spots.size(), kMaxSpots));
}

void CCameraScene::StartKey(int key, const SimSpot& at) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const int longPause = key == SimCameraCommand::kFront ? 6 : 12;
  m_Spots.clear();
  m_Blink = {{false, kLead}, {true, 3}, {false, 3}, {true, 3},
             {false, longPause}, {true, 3}, {false, kTail}};
  m_nBlinkStep = 0;
  m_nBlinkFrame = 0;
  m_BlinkAt = at;
}

void CCameraScene::SetGone() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bGone = true;
}

bool CCameraScene::Gone() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bGone;
}

SimCameraDriver CCameraScene::Driver() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Driver;
}

CCameraScene::Clock::time_point CCameraScene::StalledUntil() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_StallUntil;
}

std::vector<SimSpot> CCameraScene::NextFrameSpots() {
  if (m_nBlinkStep >= m_Blink.size()) {
    m_Blink.clear();
    return m_Spots;
  }
  const BlinkStep& step = m_Blink[m_nBlinkStep];
  std::vector<SimSpot> spots;
  if (step.lit) spots.push_back(m_BlinkAt);
  if (++m_nBlinkFrame >= step.frames) {
    m_nBlinkFrame = 0;
    ++m_nBlinkStep;
  }
  return spots;
}

uint32_t CCameraScene::Random() {
  uint32_t x = m_nRandom;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return m_nRandom = x;
}

void CCameraScene::Render(uint8_t* yuyv, int width, int height, const Picture& picture) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const size_t pixels = static_cast<size_t>(width) * height;
  if (m_nFill != SimCameraCommand::kScene) {
    for (size_t i = 0; i < pixels * 2; i += 2) {
      const uint8_t y = m_nFill == SimCameraCommand::kWhite   ? 255
                        : m_nFill == SimCameraCommand::kBlack ? 0
                                                              : static_cast<uint8_t>(Random());
      yuyv[i] = y;
      yuyv[i + 1] = m_nFill == SimCameraCommand::kNoise ? static_cast<uint8_t>(Random()) : 128;
    }
    return;
  }
  const std::vector<SimSpot> spots = NextFrameSpots();
  // Light reaching the sensor, scaled by exposure and gain; brightness shifts the result.
  const double scale = static_cast<double>(std::max(picture.exposure, 0)) / kReferenceExposure *
                       (1.0 + std::max(picture.gain, 0) / 200.0);
  const double offset = picture.brightness / 16.0;
  m_Luma.assign(pixels, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      m_Luma[static_cast<size_t>(y) * width + x] =
          static_cast<int>(kAmbient + kAmbientSlope * x / width);
  for (const SimSpot& s : spots) {
    const int reach = static_cast<int>(s.size / 2 + 2);
    const int x0 = std::max(0, static_cast<int>(s.x) - reach);
    const int x1 = std::min(width - 1, static_cast<int>(s.x) + reach);
    const int y0 = std::max(0, static_cast<int>(s.y) - reach);
    const int y1 = std::min(height - 1, static_cast<int>(s.y) + reach);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        m_Luma[static_cast<size_t>(y) * width + x] +=
            static_cast<int>(kSpotPeak * SpotShare(std::hypot(x - s.x, y - s.y), s.size));
  }
  for (size_t i = 0; i < pixels; ++i) {
    const int noise = static_cast<int>(Random() % (2 * kNoise + 1)) - kNoise;
    yuyv[2 * i] = Clamp(m_Luma[i] * scale + offset + noise);
    yuyv[2 * i + 1] = 128;  // U and V alternate; grey either way
  }
}
