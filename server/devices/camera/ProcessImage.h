// The image processing thread of a camera board: captures frames, tunes the camera and learns the
// background at start, then finds touch spots and the pen's key codes in every frame and queues
// them for the work thread, which takes them as reports through GetReport.
//
// The thread is joinable: Stop waits for its end, so the camera it uses can be deleted after.
// It sleeps in the camera's wait for a frame (woken by a frame or the stop request), so it runs
// once per frame while the camera delivers and not at all while it does not.
// Step runs one turn of the loop on the caller's thread, for tests.
//
// A camera that delivers no frame for a second shuts its stream down. The thread then tells the
// link listener the board is gone, ends the touches in progress, and reopens the stream at
// growing intervals while the node exists; once frames flow again the listener hears the board
// is back.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Backoff.h"
#include "BlinkDecoder.h"
#include "CamQueue.h"
#include "CamSettings.h"
#include "CamTracks.h"
#include "CameraBase.h"
#include "SpotClassifier.h"
#include "SpotFinder.h"
#include "WakeSignal.h"

class CProcessImage {
 public:
  // settings: used as given; without them the thread loads them from the configuration file.
  explicit CProcessImage(CCameraBase* camera, std::optional<CCamSettings> settings = std::nullopt);
  ~CProcessImage();
  CProcessImage(const CProcessImage&) = delete;
  CProcessImage& operator=(const CProcessImage&) = delete;

  // Before Start: who hears that frames stopped (false) and flow again (true); runs on this
  // thread. And the waits between reopening tries.
  void SetLinkListener(std::function<void(bool present)> listener) { m_Listener = std::move(listener); }
  void SetBackoff(const CBackoff& backoff) { m_Backoff = backoff; }

  bool Start();
  // Asks the loop to stop and waits for it: at most one capture (about half a second).
  void Stop();

  // One turn of the loop: capture a frame and act on the frame counter. False without a frame.
  bool Step();
  // Whether frames stopped and have not flowed again since (any thread).
  bool InOutage() const { return m_bOutage; }
  // What a frame past start-up goes through: spot finding, classification, blink decoding and
  // queueing, on the current image.
  void ProcessFrame();
  void TraceFrame(const CamEntry& entry);

  // Any thread: the part of the frame searched for spots, clamped to the frame.
  void SetScanWindow(int xEnd, int xStart, int yStart, int yEnd);
  ScanWindow GetScanWindow() const;
  // The reader's side: one queued result as the 24-byte report, waiting up to `wait` for one
  // (negative: until one comes or WakeReader); false when none came.
  bool GetReport(CamReport* report, std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Ends the reader's wait at once (the next one, if none waits). Any thread.
  void WakeReader() { m_Queue.Wake(); }

  // The exposure control's value for an exposure step, 10000 x 2^step, kept within int.
  static int ExposureValue(int step);

  int FrameCounter() const { return m_nFrame; }
  // The exposure step in use (tuned at start-up); the loop's thread only.
  int ExposureStep() const { return m_nExposure; }
  const CCamSettings& Settings() const { return m_Settings; }
  uint8_t* Current() { return m_Current.data(); }
  uint8_t* Background() { return m_Background.data(); }
  const CSpotFinder& Finder() const { return m_Finder; }
  CCamTracks& Tracks() { return m_Tracks; }

 private:
  void Entry();
  // Acts on the frame counter for a captured frame; returns the next counter.
  int OnFrame(int s);
  int SearchExposure(int s);
  void MergeBackground();
  int MeanBrightness() const;
  void SetExposureStep(int step);
  // After the stream was shut down: one wait of the back-off, then one try to reopen it.
  void Recover();
  void BeginOutage();
  void EndOutage();
  // Waits up to `wait` for a stop request; true when one came.
  bool WaitForStop(std::chrono::milliseconds wait);

  CCameraBase* m_pCamera;
  CCamSettings m_Settings;
  bool m_bLoadSettings;
  std::vector<uint8_t> m_Background, m_Current, m_Scratch;
  std::atomic<int> m_nFrame{0};  // read by other threads for tests
  int m_nExposure = 0;

  std::atomic<int> m_nXStart{0}, m_nXEnd{kCamWidth}, m_nYStart{0}, m_nYEnd{kCamHeight};
  CSpotFinder m_Finder;
  CSpotClassifier m_Classifier;
  CBlinkDecoder m_Blink;
  CCamQueue m_Queue;
  CCamTracks m_Tracks;  // reader only

  std::function<void(bool)> m_Listener;
  CBackoff m_Backoff;
  std::atomic<bool> m_bOutage{false};
  // What an outage has said already: each step is logged once, not once per try.
  bool m_bSaidRetrying = false, m_bSaidReopened = false, m_bSaidGone = false;

  std::atomic<bool> m_bStop{false};
  CWakeSignal m_StopSignal;  // ends a capture waiting on the camera
  std::mutex m_StopMutex;
  std::condition_variable m_StopWake;
  std::thread m_Thread;
};
