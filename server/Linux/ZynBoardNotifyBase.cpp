#include "ZynBoardNotifyBase.h"

#include <chrono>
#include <memory>

#include "BoardApp.h"
#include "DeviceBase.h"
#include "DeviceMake.h"
#include "Log.h"

namespace {

struct SupportedRow {
  uint32_t vendorId;
  uint32_t productId;
  int kind;
  int baudRate;
  int style;
};

// Both boards report a provisional style that Identify resolves.
const SupportedRow kSupported[] = {
    {0x10C4, 0x1320, kConnCp210x, 57600, 24},
    {0x1314, 0x1001, kConnHid, 0, 24},
};

}  // namespace

CZynBoardNotifyBase::~CZynBoardNotifyBase() { Stop(); }

bool CZynBoardNotifyBase::FillSupportedDevices() {
  for (const SupportedRow& row : kSupported) {
    DeviceRecord record;
    record.m_nVendorId = row.vendorId;
    record.m_nProductId = row.productId;
    record.m_nKind = row.kind;
    record.m_nBaudRate = row.baudRate;
    record.m_nStyle = row.style;
    AddSupportedDevice(record);
  }
  return true;
}

void CZynBoardNotifyBase::AddSupportedDevice(const DeviceRecord& record) {
  m_Supported.push_back(record);
  ++m_nSupported;
}

bool CZynBoardNotifyBase::Start() {
  std::lock_guard<std::mutex> lock(m_ThreadMutex);
  if (m_Thread.joinable()) return false;
  if (m_nSupported == 0 && !FillSupportedDevices()) return false;
  if (!BeforeStart()) return false;
  m_bStop = false;
  try {
    m_Thread = std::thread([this] { Entry(); });
  } catch (const std::system_error& e) {
    zlog::Error("cannot start the device monitor: %s", e.what());
    return false;
  }
  return true;
}

void CZynBoardNotifyBase::Stop() {
  std::lock_guard<std::mutex> lock(m_ThreadMutex);
  m_bStop = true;
  if (m_Thread.joinable()) m_Thread.join();
}

void CZynBoardNotifyBase::Scan(const std::string&) {}

bool CZynBoardNotifyBase::OnDeviceArrived(const DeviceRecord& record) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::unique_ptr<CDeviceBase> dev = CDeviceMake(record);
  zlog::Out("###########pDev = %p\n", static_cast<void*>(dev.get()));
  if (!dev) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(m_nArrivalPauseMs.load()));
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
