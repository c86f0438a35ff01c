// An application that records what the monitor asks of it and keeps the device it is handed.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BoardApp.h"
#include "DeviceBase.h"
#include "DeviceRecord.h"

class CFakeBoardApp : public IBoardApp {
 public:
  bool createResult = true;
  std::vector<int> createdStyles;
  std::vector<std::string> removalPaths;

  bool CreateWorkThread(int style, CDeviceBase* device) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::unique_ptr<CDeviceBase> owned(device);
    createdStyles.push_back(style);
    if (createResult) m_pDevice = std::move(owned);
    return createResult;
  }
  bool DestoryWorkThread(const DeviceRecord& record) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    removalPaths.push_back(record.m_strPath);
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
  CDeviceBase* Device() { return m_pDevice.get(); }

  void PostAction(int) override {}
  void NotifyClient(const std::string&) override {}
  void SendToWhiteboard(const char*, int) override {}
  void UpdateLinkState(bool) override {}
  void ReloadCalibration() override {}
  bool ConnectDual(int) override { return false; }
  void DisconnectDual() override {}
  void SendDualPoint(int, int, int) override {}
  void SimulateRemoval(const DeviceRecord&) override {}
  void RescanCameras() override {}
  bool IsWorking() override { return Working(); }
  int WorkStyleCode() override { return -1; }
  std::string WorkStyleName() override { return std::string(); }
  bool WorkCommand(int, int) override { return false; }
  bool IsTimerRunning(int) override { return false; }
  void StopTimer(int) override {}

 private:
  std::mutex m_Mutex;
  std::unique_ptr<CDeviceBase> m_pDevice;
};
