// The work thread of a connected board: reads its reports, checks and decodes them in the way of
// the board's style and hands them to the style's handlers. Owns the device and the companions
// every style needs (conversion, pointer injection, calibration procedure, side keys).
//
// Threads: the read loop runs on the object's own thread. Command, OnType2 (100 ms work timer)
// and the side-key timer come from the main thread; they are serialised with report handling by
// one lock, so a style never sees a command in the middle of a report. The device is read without
// that lock into a staging buffer, and m_pBuf changes only under it: a main-thread call never
// waits on a blocking read, and never sees a report half written.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "InstallPaths.h"
#include "WorkClock.h"
#include "WorkThread.h"

class CConversionBase;
class CMouseCtrlBase;
class COrientProcess;
class CSidekeyProcess;
class CDeviceBase;

// What a work thread is built with; tests replace the pointer injection and the config file.
struct WorkEnvironment {
  std::string configPath = paths::ConfigFile();
  // The pointer injection of a style; the default is the process's pointer output.
  std::function<std::unique_ptr<CMouseCtrlBase>(const std::string& styleName)> makeMouse;
  // Every pause and time reading of the work thread and of its pointer injection; tests and
  // fuzzing hand over a virtual clock. By default the process's real clock (not owned).
  std::shared_ptr<CWorkClock> clock{std::shared_ptr<CWorkClock>(), &CWorkClock::System()};
};

class CZynBoardWorkBase : public IWorkThread {
 public:
  enum { kOrientNone = 0, kOrientScreen = 1, kOrientSideKey = 2 };

  explicit CZynBoardWorkBase(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkBase() override;

  // IWorkThread
  bool Init(CDeviceBase* device) override;
  bool Run() override;
  void StopAndJoin() override;
  bool Command(int number, int value) override;
  void OnWorkTimer() override;
  void RunSideKeyPending() override;
  void ReloadConversion() override;
  int DeviceStyleCode() override;
  bool IsSameDevice(const DeviceRecord& record) override;
  std::string DevicePath() override;
  int DeviceKind() override;
  unsigned DeviceVendorId() override;
  unsigned DeviceProductId() override;
  std::string StyleName() override { return m_StyleName; }
  // Bytes of one report as the read loop takes it.
  int ReportLength() const { return m_nBufLen; }

  // One pass of the read loop (LoopStep). Public so tests can drive the loop step by step
  // without a thread.
  void ReadOnce() { LoopStep(); }
  bool TestDestroy() const { return m_bStop; }
  int OrientMode() const { return m_nOrientMode; }
  bool Connected() const { return m_bConnected; }
  int FailureCount() const { return m_nFailures; }
  bool OrientFinishing() const { return m_Finish != kFinishNone; }

  enum { kOrientPauseMs = 1000, kOrientDrainLimitMs = 3000 };
  // The pace of the start command to a lost board: the loss window itself, 2000 ms.
  enum { kLostRetryMs = 2000 };

 protected:
  virtual bool CheckData();
  virtual int GetDataType() = 0;
  virtual bool ParseData() = 0;
  virtual int ReadData(unsigned char* buffer, int length);
  virtual int WriteData(const unsigned char* buffer, int length);
  virtual int SendStart();
  virtual bool LoadConfig() { return false; }
  virtual bool LoadPenSet() { return false; }
  // Handlers that styles with their own loop choose by mode: calibration, normal, and two more.
  virtual void OnOrientData() {}
  virtual void OnData() {}
  virtual void OnDataAlt1() {}
  virtual void OnDataAlt2() {}
  virtual void OnType0() {}
  virtual void OnType1() {}
  virtual void OnType2() {}
  virtual void OnType3() {}
  virtual void OnType4() {}
  virtual void OnType5() {}
  virtual void OnType6() {}
  virtual void OnType7() {}
  virtual void OnType9() {}
  virtual void OnType8() {}
  virtual bool SoftKey(int x, int y, int pen);
  // A style whose raw range differs from its section's default sets it here.
  virtual void PrepareConversion(CConversionBase&) {}
  // The loop ends or the board went silent: nothing may stay pressed in the X server.
  virtual void ReleaseAll() {}

  // One turn of the read loop: read a report, handle it or count the failure. Styles with their
  // own loop replace it, built from ReadStaged, TakeStaged, NoteReport and NoteFailure, and
  // begin it with OrientFinishStep (the end of a calibration run).
  virtual void LoopStep();
  // Whether the board gets its start command when the loop begins and while it stays silent.
  virtual bool SendsStartCommand() const { return true; }
  // Whether a failed read counts towards losing the board (with a 1 ms pause); a style whose
  // board stays silent between touches reads again at once instead.
  virtual bool CountsSilence() const { return true; }
  // The board reports again after it was declared lost.
  virtual void OnReconnect() {}
  // Whether a byte can start a report: the serial re-synchronisation looks for it. Styles whose
  // reports carry no header byte return false and are never re-synchronised.
  virtual bool IsHeaderByte(unsigned char b) const { return b == 0xEE || b == 0xAA; }

  // Reads up to `length` bytes (at most m_nBufLen) into the staging buffer without the lock.
  int ReadStaged(int length);
  // Copies the staged report into m_pBuf; the caller holds m_Lock.
  void TakeStaged();
  // A full report arrived: after a loss, tells the application the board is present again.
  // The caller holds m_Lock.
  void NoteReport();
  // A read brought no report: repeats the start command past the loss threshold and declares the
  // board lost once at three times it. Pauses 1 ms only after a read that failed at once.
  void NoteFailure();
  // How long the loop's reads wait for the board: the read time-out while silence is counted
  // towards a loss, kLostRetryMs once the board is lost (the start command is repeated at that
  // pace), no limit for a style that does not count silence (nothing is due until it speaks).
  int SilenceWait() const;
  void UseSilenceWait();

  // The last target of a calibration run is stored: what follows in the read loop is a pause
  // (kOrientPauseMs), the pointer moved to the pen, then reports dropped while the pen stays on
  // the board (at most kOrientDrainLimitMs), so that the touch on the last target draws nothing;
  // then the new calibration applies. Neither the pause nor the reads hold m_Lock, so a
  // main-thread call never waits for them. The caller holds m_Lock.
  void BeginOrientFinish();
  // One turn of the loop while a run is finishing; false when none is. LoopStep calls it first.
  bool OrientFinishStep();
  // Whether the report in m_pBuf shows the pen still on the board.
  virtual bool IsTouchReport() const { return false; }
  // A finished run (mode 1 or 2) has taken effect; called without m_Lock.
  virtual void OnOrientApplied(int /*mode*/) {}

  // The clock of the work environment.
  CWorkClock& Clock() const { return *m_Env.clock; }

  void KeyMapLookup();
  void Dispatch(int type);
  // Shows the handled report to a diagnostic listener, if any (costs one atomic load otherwise).
  // The caller holds m_Lock.
  void TapReport(int type, bool key = false);
  // Convert the raw point; keeps it as the last screen point.
  void ConvertRaw();
  // Re-synchronises a serial stream whose report failed its check; m_Lock held through `lock`.
  void Resync(std::unique_lock<std::recursive_mutex>& lock);

  CDeviceBase* m_pDev = nullptr;
  std::unique_ptr<CMouseCtrlBase> m_pMouse;
  std::unique_ptr<CConversionBase> m_pConv;
  std::unique_ptr<COrientProcess> m_pOrient;
  std::unique_ptr<CSidekeyProcess> m_pSidekey;
  std::map<uint8_t, std::string> m_KeyMap;
  double m_RawX = 0;
  double m_RawY = 0;
  std::atomic<int> m_ScreenX{0};
  std::atomic<int> m_ScreenY{0};
  unsigned char* m_pBuf = nullptr;
  int m_nBufLen = 8;
  int m_bPen1Latch = 0;
  int m_bPen2Latch = 0;
  std::atomic<int> m_nOrientMode{kOrientNone};
  // What the client starting the next run announced it understands (OrientAdvise.h).
  std::atomic<unsigned> m_nClientAdvises{0};
  std::string m_StyleName;
  bool m_bDual = false;
  bool m_bDualSplit = false;

  WorkEnvironment m_Env;
  // Held while a report is handled and while a main-thread call runs.
  std::recursive_mutex m_Lock;

 private:
  void Entry();
  void WriteConfigOnStart();
  std::unique_ptr<CConversionBase> MakeConversion();
  // The stored run takes effect: the new calibration, or the soft keys. Loads the configuration
  // without the report lock.
  void ApplyOrientRun(int mode);

  enum { kFinishNone, kFinishPause, kFinishDrain };
  std::atomic<int> m_Finish{kFinishNone};  // written under m_Lock
  int64_t m_FinishDeadlineMs = 0;  // Clock() time
  int m_FinishMode = kOrientNone;

  std::vector<unsigned char> m_Staging;
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false};
  bool m_bHardKeys = false;
  bool m_bConnected = true;
  int m_nFailures = 0;
  int m_nLossLimit = 3;
  int m_nLastRead = 0;
};
