// The application's view of the running board's work thread.
//
// The application holds it through a shared pointer: a thread that is using it (a control-channel
// command, a timer) keeps it alive while the monitor thread stops and joins it, so no caller ever
// touches a work thread that another thread is destroying.
#pragma once

#include <memory>
#include <string>

class CDeviceBase;
struct DeviceRecord;

class IWorkThread {
 public:
  // Destruction closes and destroys the device and the companion objects; the loop must have
  // been stopped and joined before.
  virtual ~IWorkThread() = default;

  virtual bool Init(CDeviceBase* device) = 0;  // takes the device, whatever the result
  virtual bool Run() = 0;                      // starts the read loop
  virtual void StopAndJoin() = 0;              // returns within one read time-out

  virtual bool Command(int number, int value) = 0;
  virtual void OnWorkTimer() = 0;           // 100 ms work timer: the style's OnType2 (main thread)
  virtual void RunSideKeyPending() = 0;     // 500 ms side-key timer (main thread)
  virtual void ReloadConversion() = 0;      // after a calibration run (work thread)

  virtual int DeviceStyleCode() = 0;
  virtual bool IsSameDevice(const DeviceRecord& record) = 0;
  virtual std::string DevicePath() = 0;
  // The board's connection kind (kConnHid, kConnCp210x, kConnCamera); 0 when unknown.
  virtual int DeviceKind() { return 0; }
  // The board's USB ids; 0 when unknown.
  virtual unsigned DeviceVendorId() { return 0; }
  virtual unsigned DeviceProductId() { return 0; }
  virtual std::string StyleName() = 0;
};

// The style factory: the work thread for a board style code, or nullptr when the code has none.
std::unique_ptr<IWorkThread> CreateWork(int styleCode);
