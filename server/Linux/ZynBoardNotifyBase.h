// The device arrival monitor: a thread that holds the supported-device table and turns a board's
// arrival into a work thread and its removal into the end of it. The lock serialises arrival and
// removal, which may also be requested from the main thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceRecord.h"

class CZynBoardNotifyBase {
 public:
  CZynBoardNotifyBase() = default;
  virtual ~CZynBoardNotifyBase();
  CZynBoardNotifyBase(const CZynBoardNotifyBase&) = delete;
  CZynBoardNotifyBase& operator=(const CZynBoardNotifyBase&) = delete;

  // Fills the supported-device table (once) and starts the thread; false when it cannot start.
  bool Start();
  // Asks the thread to stop, wakes it and waits for it. Safe to call more than once.
  void Stop();

  bool FillSupportedDevices();
  void AddSupportedDevice(const DeviceRecord& record);
  const std::vector<DeviceRecord>& SupportedDevices() const { return m_Supported; }

  // Makes, opens, configures and identifies the board's device and hands it to the application.
  // True when a work thread now runs for it.
  virtual bool OnDeviceArrived(const DeviceRecord& record);
  // Asks the application to end the work thread of the board with the record's path. Any thread.
  virtual bool OnDeviceRemoved(const DeviceRecord& record);
  virtual void Scan(const std::string& subsystem);

  bool HaveDevice() const { return m_bHaveDevice.load(); }
  // The settling pause before a new board is opened (tests shorten it).
  void SetArrivalPause(int milliseconds) { m_nArrivalPauseMs = milliseconds; }

 protected:
  // Runs on the caller of Start before the thread exists; false stops the start.
  virtual bool BeforeStart() { return true; }
  virtual void Entry() = 0;
  // Ends the thread's wait for device events, so that it sees a stop request at once.
  virtual void WakeEntry() {}
  bool TestDestroy() const { return m_bStop.load(); }

  int m_nSupported = 0;
  std::vector<DeviceRecord> m_Supported;
  std::atomic<bool> m_bHaveDevice{false};
  std::mutex m_Mutex;

 private:
  std::atomic<int> m_nArrivalPauseMs{500};
  std::atomic<bool> m_bStop{false};
  std::mutex m_ThreadMutex;  // Start and Stop
  std::thread m_Thread;
};
