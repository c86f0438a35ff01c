// camera-view's narrow door to the camera: the daemon's own capture code and image processing,
// run on a thread of the viewer's, and a snapshot of what they last saw for the window to paint.
// Everything the window needs goes through this one class, so a change in the capture code
// changes only CameraFeed.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CameraV4L2;
class CProcessImage;

class CCameraFeed {
 public:
  struct Spot {
    int xMin, yMin, xMax, yMax;  // camera pixels, edges inclusive
  };
  struct Window {
    int xStart, xEnd, yStart, yEnd;  // camera pixels, ends exclusive
  };
  struct Snapshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3
    std::vector<Spot> spots;
    Window window{0, 0, 0, 0};
    double fps = 0;
    int exposureStep = 0;
    bool ready = false;   // past the start-up tuning: spots are looked for
    int frames = 0;
  };

  CCameraFeed();
  ~CCameraFeed();
  CCameraFeed(const CCameraFeed&) = delete;
  CCameraFeed& operator=(const CCameraFeed&) = delete;

  // Opens the camera's node and starts capturing, searching spots inside the scan window
  // (camera pixels); false when the camera cannot be opened.
  bool Start(const std::string& node, const Window& window);
  // Stops capturing and closes the camera; waits at most one capture.
  void Stop();
  bool Running() const { return m_bRunning; }
  // The latest frame and what was found in it.
  Snapshot Take();

 private:
  void Loop();

  std::unique_ptr<CameraV4L2> m_pCamera;
  std::unique_ptr<CProcessImage> m_pProcess;
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bRunning{false};
  std::mutex m_Mutex;
  Snapshot m_Snapshot;
};
