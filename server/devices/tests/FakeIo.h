// A scripted HID backend: reads come from a queue of results, writes are recorded.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IoBackend.h"

struct FakeHidRead {
  int result;                 // returned count (the bytes copied are min(result, requested))
  std::vector<uint8_t> data;  // bytes delivered
};

struct FakeHidState {
  std::mutex mutex;
  std::deque<FakeHidRead> reads;  // empty: every read times out (0)
  std::vector<std::vector<uint8_t>> writes;
  std::vector<size_t> requestedLengths;
  std::vector<int> timeouts;
  int writeResult = -2;  // -2: the full length
  int openCount = 0;
  int closeCount = 0;
};

class CFakeHidPort : public IHidPort {
 public:
  explicit CFakeHidPort(std::shared_ptr<FakeHidState> state) : m_State(std::move(state)) {}
  ~CFakeHidPort() override {
    std::lock_guard<std::mutex> lock(m_State->mutex);
    ++m_State->closeCount;
  }
  int Read(uint8_t* buffer, size_t length, int timeoutMs) override {
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->requestedLengths.push_back(length);
    m_State->timeouts.push_back(timeoutMs);
    if (m_State->reads.empty()) return 0;
    FakeHidRead r = m_State->reads.front();
    m_State->reads.pop_front();
    for (size_t i = 0; i < r.data.size() && i < length; ++i) buffer[i] = r.data[i];
    return r.result;
  }
  // Reads never wait here, so there is nothing to end.
  void Wake() override {}
  int Write(const uint8_t* data, size_t length) override {
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->writes.emplace_back(data, data + length);
    return m_State->writeResult == -2 ? static_cast<int>(length) : m_State->writeResult;
  }

 private:
  std::shared_ptr<FakeHidState> m_State;
};

class CFakeIoBackend : public IIoBackend {
 public:
  std::shared_ptr<FakeHidState> hid = std::make_shared<FakeHidState>();
  bool hidPresent = true;
  std::string ttyPath;

  std::unique_ptr<IHidPort> OpenHid(uint16_t, uint16_t) override {
    if (!hidPresent) return nullptr;
    ++hid->openCount;
    return std::make_unique<CFakeHidPort>(hid);
  }
  std::string FindSerialTty(uint16_t, uint16_t) override { return ttyPath; }
};

// Installs a backend for the life of a test.
class ScopedIoBackend {
 public:
  explicit ScopedIoBackend(IIoBackend* backend) { SetIoBackend(backend); }
  ~ScopedIoBackend() { SetIoBackend(nullptr); }
};
