/*
 * Runs the thread that watches for boards and turns reports of arrival and removal into calls on
 * the application. Start fills the supported table if it is empty, calls the BeforeStart hook and
 * launches Entry, which a derived class supplies; Stop sets the flag, wakes the thread and joins
 * it. m_ThreadMutex covers starting and stopping, while m_Mutex covers arrival and removal, which
 * pass their outcome on through m_bHaveDevice.
 */
#include "ZynBoardNotifyBase.h"

#include <pthread.h>

#include <chrono>
#include <memory>

#include "BoardApp.h"
#include "BoardCatalog.h"
#include "DeviceBase.h"
#include "DeviceMake.h"
#include "Log.h"

// A derived class has to call Stop in its own destructor: here its part is already gone, and
// WakeEntry would resolve to the empty base version.
CZynBoardNotifyBase::~CZynBoardNotifyBase() { Stop(); }

// The board catalogue decides which boards are taken; its problems are logged and skipped, so
// the monitor starts with whatever is left, even nothing.
bool CZynBoardNotifyBase::FillSupportedDevices() {
  CBoardCatalog catalog;
  catalog.LoadStandard();
  for (const DeviceRecord& record : catalog.SupportedDevices()) AddSupportedDevice(record);
  zlog::Message("board catalogue: %d boards supported", m_nSupported);
  return true;
}

void CZynBoardNotifyBase::AddSupportedDevice(const DeviceRecord& record) {
  m_Supported.push_back(record);
  ++m_nSupported;
}

bool CZynBoardNotifyBase::Start() {
  std::lock_guard<std::mutex> lock(m_ThreadMutex);
  // The thread stays joinable after Entry has returned by itself, so Stop must come before another
  // Start.
  if (m_Thread.joinable()) return false;
  if (m_nSupported == 0 && !FillSupportedDevices()) return false;
  if (!BeforeStart()) return false;
  m_bStop = false;
  try {
    m_Thread = std::thread([this] {
      pthread_setname_np(pthread_self(), "board-arrival");
      Entry();
    });
  } catch (const std::system_error& e) {
    zlog::Error("cannot start the device monitor: %s", e.what());
    return false;
  }
  return true;
}

void CZynBoardNotifyBase::Stop() {
  std::lock_guard<std::mutex> lock(m_ThreadMutex);
  m_bStop = true;
  if (m_Thread.joinable()) {
    WakeEntry();
    m_Thread.join();
  }
}

void CZynBoardNotifyBase::Scan(const std::string&) {}

bool CZynBoardNotifyBase::OnDeviceArrived(const DeviceRecord& record) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::unique_ptr<CDeviceBase> dev = CDeviceMake(record);
  zlog::Out("###########pDev = %p\n", static_cast<void*>(dev.get()));
  if (!dev) {
    zlog::Error("board %04X:%04X: no device class for connection kind %d in this build; ignored",
                record.m_nVendorId & 0xFFFF, record.m_nProductId & 0xFFFF, record.m_nKind);
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(m_nArrivalPauseMs.load()));
  // The failure paths return the flag, not false, so a board that fails still yields true while an
  // earlier one is working.
  if (!dev->Open()) return m_bHaveDevice;
  if (!dev->Configure() || !dev->Identify()) {
    dev->Close();
    return m_bHaveDevice;
  }
  IBoardApp* app = GetBoardApp();
  if (!app) {
    dev->Close();
    return m_bHaveDevice;
  }
  // The application owns the device from here on, whatever it answers.
  const int style = dev->Style();
  // The style is read beforehand because dev is null after release() and arguments are evaluated
  // in no fixed order.
  if (app->CreateWorkThread(style, dev.release())) m_bHaveDevice = true;
  return m_bHaveDevice;
}

bool CZynBoardNotifyBase::OnDeviceRemoved(const DeviceRecord& record) {
  bool removed = false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    IBoardApp* app = GetBoardApp();
    removed = app && app->DestoryWorkThread(record);
    if (removed) m_bHaveDevice = false;
  }
  return removed;
}
