// The arrival monitor on Linux: a start-up scan of the "usb" and "video4linux" devices, then the
// device events, from libudev or, when BOARD_SIM_SOCKET is set, from board-sim.
#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "DeviceEventSource.h"
#include "ZynBoardNotifyBase.h"

class CZynBoardNotifyLinux : public CZynBoardNotifyBase {
 public:
  explicit CZynBoardNotifyLinux(std::unique_ptr<IDeviceEventSource> source);
  ~CZynBoardNotifyLinux() override;

  // Enumerates a subsystem and handles its devices until one is taken. Monitor thread only.
  void Scan(const std::string& subsystem) override;
  // Has the monitor thread scan the video devices again at once (it wakes from its wait), so that
  // the event source is never used from two threads.
  void RescanCameras();

  // The event logic, on plain records. True when the event was dealt with (a scan stops there).
  bool HandleEvent(const DeviceEvent& event, bool enumerating);
  bool HandleArrival(const DeviceEvent& event);
  bool HandleRemoval(const DeviceEvent& event);

 protected:
  // Creates the device-event context, so that a source that cannot be used fails Start.
  bool BeforeStart() override;
  void Entry() override;
  void WakeEntry() override;

 private:
  void EventLoop();
  // Whether an event repeats a device the scan has already dealt with (see the .cpp).
  bool SeenByScan(const DeviceEvent& event, bool enumerating);

  std::unique_ptr<IDeviceEventSource> m_pSource;
  std::atomic<bool> m_bRescanCameras{false};
  std::set<std::string> m_ScanSeen;  // monitor thread only
};

// The monitor over board-sim when BOARD_SIM_SOCKET is set, otherwise over libudev.
std::unique_ptr<CZynBoardNotifyLinux> MakeDeviceMonitor();
