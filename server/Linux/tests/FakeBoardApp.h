// An application that records what the monitor asks of it and keeps the device it is handed.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NullBoardApp.h"
#include "DeviceBase.h"
#include "DeviceRecord.h"

// Holds at most one device and records refused requests as well as accepted ones. The methods lock
// because the monitor may call from its own thread while a test looks on.
class CFakeBoardApp : public NullBoardApp {
 public:
  bool createResult = true;
  std::vector<int> createdStyles;
  std::vector<std::string> removalPaths;

  bool CreateWorkThread(int style, CDeviceBase* device) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The monitor has already released the device, so it is owned here at once; with createResult
    // false it is deleted on return.
    std::unique_ptr<CDeviceBase> owned(device);
    createdStyles.push_back(style);
    if (createResult) m_pDevice = std::move(owned);
    return createResult;
  }
  bool DestoryWorkThread(const DeviceRecord& record) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    removalPaths.push_back(record.m_strPath);
    // A record that does not match leaves the device working, and the monitor then keeps its flag.
    if (!m_pDevice || !m_pDevice->IsSameDevice(record)) return false;
    m_pDevice->Close();
    m_pDevice.reset();
    return true;
  }
  bool Working() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_pDevice != nullptr;
  }
  size_t CreateCount() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return createdStyles.size();
  }
  size_t RemovalCount() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return removalPaths.size();
  }
  // Ownership stays here: the pointer lasts until a matching removal or the next accepted device.
  CDeviceBase* Device() { return m_pDevice.get(); }

  bool IsWorking() override { return Working(); }

 private:
  std::mutex m_Mutex;
  std::unique_ptr<CDeviceBase> m_pDevice;
};
