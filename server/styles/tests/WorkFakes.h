// Test doubles for work threads: a scripted board, a pointer that records what it would inject,
// and an application that records what the work thread asks of it.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "NullBoardApp.h"
#include "DeviceBase.h"
#include "MouseCtrlBase.h"
#include "VirtualClock.h"

class FakeDevice : public CDeviceBase {
 public:
  explicit FakeDevice(bool hardwareKeys = true, const std::string& path = "/sys/fake/1-1:1.0")
      : CDeviceBase(Record(path)) {
    m_bHadHand = hardwareKeys;
    m_bOpen = true;
    m_nStyle = 20;
  }
  static DeviceRecord Record(const std::string& path) {
    DeviceRecord r;
    r.m_nVendorId = 0x1314;
    r.m_nProductId = 0x1001;
    r.m_nKind = 1;
    r.m_strPath = path;
    r.m_nStyle = 24;
    return r;
  }

  bool Open() override { return true; }
  bool Configure() override { return true; }
  void Close() override { closed = true; }
  int ReadReport(unsigned char* buffer, int length) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (reads.empty()) return 0;  // a silent board: the read timed out
    std::vector<unsigned char> r = std::move(reads.front());
    reads.pop_front();
    if (r.empty()) return 0;
    int n = static_cast<int>(r.size()) < length ? static_cast<int>(r.size()) : length;
    std::copy(r.begin(), r.begin() + n, buffer);
    return static_cast<int>(r.size());
  }
  // Whole HID input reports (report identifier in byte 0) come from the same script.
  int ReadRaw(unsigned char* buffer, int length) override { return ReadReport(buffer, length); }
  int WriteReport(const unsigned char* buffer, int length) override {
    std::lock_guard<std::mutex> lock(mutex);
    writes.emplace_back(buffer, buffer + length);
    return length;
  }
  // Whole HID output reports go to the same record.
  int WriteRaw(const unsigned char* buffer, int length) override { return WriteReport(buffer, length); }

  // An 8-byte pen report with its check byte.
  static std::vector<unsigned char> Report(unsigned char header, unsigned char status, int b3 = 0,
                                           int b4 = 0, int b5 = 0, int b6 = 0) {
    std::vector<unsigned char> r = {header, 0, status, static_cast<unsigned char>(b3),
                                    static_cast<unsigned char>(b4), static_cast<unsigned char>(b5),
                                    static_cast<unsigned char>(b6), 0};
    for (int i = 0; i < 7; ++i) r[7] ^= r[i];
    return r;
  }
  // The ETPD report for a raw position (1..16384).
  static std::vector<unsigned char> EtpdAt(unsigned char header, unsigned char status, int rawX,
                                           int rawY) {
    int x = 16384 - rawX, y = 16384 - rawY;
    return Report(header, status, (x >> 7) & 0x7F, x & 0x7F, (y >> 7) & 0x7F, y & 0x7F);
  }
  void Push(std::vector<unsigned char> report) {
    std::lock_guard<std::mutex> lock(mutex);
    reads.push_back(std::move(report));
  }

  std::mutex mutex;
  std::deque<std::vector<unsigned char>> reads;
  std::vector<std::vector<unsigned char>> writes;
  bool closed = false;
};

class RecordingMouse : public CMouseCtrlBase {
 public:
  // `lock` guards `log`: the test reads it while the work thread writes.
  RecordingMouse(const std::string& style, std::vector<std::string>* log, std::mutex* lock)
      : CMouseCtrlBase(style), m_Log(log), m_LogLock(lock) {}
  void LeftDown() override { Add("down1"); }
  void RightDown() override { Add("down3"); }
  void LeftUp() override { Add("up1"); }
  void RightUp() override { Add("up3"); }
  void MoveTo(int x, int y) override { Add("move " + std::to_string(x) + " " + std::to_string(y)); }

 private:
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> lock(*m_LogLock);
    m_Log->push_back(s);
  }
  std::vector<std::string>* m_Log;
  std::mutex* m_LogLock;
};

class FakeApp : public NullBoardApp {
 public:
  FakeApp() { SetBoardApp(this); }
  ~FakeApp() override { SetBoardApp(nullptr); }

  bool CreateWorkThread(int, CDeviceBase* d) override {
    delete d;
    return false;
  }
  void PostAction(int kind) override {
    Add("post " + std::to_string(kind));
    if (kind == 3) sideKeyTimer = true;
    if (kind == 2) workTimer = true;
  }
  void NotifyClient(const std::string& text) override { Add("notify " + text); }
  void SendToWhiteboard(const char* text, int length) override {
    std::string sent(text, static_cast<size_t>(length));
    Add("send " + sent);
    if (onSend) onSend(sent);
  }
  void UpdateLinkState(bool present) override { Add(present ? "link present" : "link gone"); }
  void ReloadCalibration() override { Add("reload calibration"); }
  bool ConnectDual(int port) override {
    Add("dual connect " + std::to_string(port));
    return true;
  }
  void DisconnectDual() override { Add("dual close"); }
  void SendDualPoint(int code, int x, int y) override {
    Add("dual " + std::to_string(code) + " " + std::to_string(x) + " " + std::to_string(y));
  }
  bool IsWorking() override { return true; }
  int WorkStyleCode() override { return 20; }
  std::string WorkStyleName() override { return "ZynBoardWorkETPD"; }
  bool IsTimerRunning(int id) override {
    return (id == kSideKeyTimerId && sideKeyTimer) || (id == kWorkTimerId && workTimer);
  }
  void StopTimer(int id) override {
    Add("stop timer " + std::to_string(id));
    if (id == kSideKeyTimerId) sideKeyTimer = false;
    if (id == kWorkTimerId) workTimer = false;
  }

  int Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const std::string& c : calls) n += c == text;
    return n;
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
  }

  bool sideKeyTimer = false;
  bool workTimer = false;
  // Plays the whiteboard application's side: called for every datagram sent to it.
  std::function<void(const std::string&)> onSend;

 private:
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(s);
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

// A virtual clock that holds the first pause of at least `micros` until the test releases it:
// the test then acts while the work thread is in that pause (a real one would last that long).
class HeldPauseClock : public CVirtualClock {
 public:
  explicit HeldPauseClock(int micros) : m_nMin(micros), m_Released(m_Release.get_future()) {}
  ~HeldPauseClock() override { Release(); }
  void Pause(int micros) override {
    if (micros >= m_nMin && !m_bHeld.exchange(true)) {
      m_Entered.set_value();
      m_Released.wait_for(std::chrono::seconds(10));
    }
    CVirtualClock::Pause(micros);
  }
  // Whether a pause is being held (waits for it up to 10 s).
  bool AwaitHeld() {
    return m_EnteredFuture.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  void Release() {
    if (!m_bReleased.exchange(true)) m_Release.set_value();
  }

 private:
  const int m_nMin;
  std::atomic<bool> m_bHeld{false};
  std::atomic<bool> m_bReleased{false};
  std::promise<void> m_Entered;
  std::future<void> m_EnteredFuture = m_Entered.get_future();
  std::promise<void> m_Release;
  std::shared_future<void> m_Released;
};
