// What the rest of board-server may ask of the application object.
//
// The real application (CZynBoardApp) implements this; tests install a recording fake with
// SetBoardApp so that styles, side keys, calibration and the monitor can be driven without a
// toolkit, threads or X. Every caller tests GetBoardApp() for null first.
#pragma once

#include <string>

class CDeviceBase;
struct DeviceRecord;

// Identifiers of the application's two one-shot timers.
enum { kWorkTimerId = 6004, kSideKeyTimerId = 6005 };

class IBoardApp {
 public:
  virtual ~IBoardApp() = default;

  // Monitor thread, under the monitor's lock. CreateWorkThread takes the device whatever it returns.
  virtual bool CreateWorkThread(int style, CDeviceBase* device) = 0;
  virtual bool DestoryWorkThread(const DeviceRecord& record) = 0;

  // Any thread: requests 0..4 run on the main thread; other kinds are ignored.
  virtual void PostAction(int kind) = 0;
  virtual void NotifyClient(const std::string& text) = 0;
  virtual void SendToWhiteboard(const char* text, int length) = 0;
  virtual void UpdateLinkState(bool present) = 0;
  virtual void ReloadCalibration() = 0;
  virtual bool ConnectDual(int port) = 0;
  virtual void DisconnectDual() = 0;
  virtual void SendDualPoint(int code, int x, int y) = 0;
  virtual void SimulateRemoval(const DeviceRecord& record) = 0;
  virtual void RescanCameras() = 0;

  // The running board, for the control channel and the local link (main thread).
  virtual bool IsWorking() = 0;
  virtual int WorkStyleCode() = 0;           // -1 without a board
  virtual std::string WorkStyleName() = 0;   // e.g. "ZynBoardWorkETPD"; empty without a board
  // The work thread's Command (number, value); false without a work thread.
  virtual bool WorkCommand(int number, int value) = 0;

  // The work thread asks whether a timer runs and may stop it; it starts one only by PostAction.
  virtual bool IsTimerRunning(int id) = 0;
  virtual void StopTimer(int id) = 0;
};

IBoardApp* GetBoardApp();
void SetBoardApp(IBoardApp* app);
