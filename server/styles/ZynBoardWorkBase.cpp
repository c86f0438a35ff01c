#include "ZynBoardWorkBase.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

#include "BoardApp.h"
#include "ConfigXML.h"
#include "ConversionBase.h"
#include "ConversionFactory.h"
#include "DeviceBase.h"
#include "EventTap.h"
#include "Globals.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientAdvise.h"
#include "OrientProcess.h"
#include "PointerOutput.h"
#include "SidekeyProcess.h"
#include "StyleTable.h"

CZynBoardWorkBase::CZynBoardWorkBase(WorkEnvironment env) : m_Env(std::move(env)) {}

CZynBoardWorkBase::~CZynBoardWorkBase() {
  StopAndJoin();
  {
    CConfigXML cfg;
    if (cfg.Open(m_Env.configPath.c_str())) {
      cfg.SetString("Global", "CurrentRun", "TYPE", "");
      cfg.Save();
    }
  }
  if (m_pDev) {
    m_pDev->Close();
    delete m_pDev;
    m_pDev = nullptr;
  }
  m_pMouse.reset();
  m_pConv.reset();
  m_pOrient.reset();
  m_pSidekey.reset();
  delete[] m_pBuf;
  m_pBuf = nullptr;
}

bool CZynBoardWorkBase::Init(CDeviceBase* device) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_pDev = device;
  if (m_pDev && !m_pDev->Path().empty()) {
    CConfigXML cfg;
    if (cfg.Open(m_Env.configPath.c_str())) {
      cfg.SetString("Global", "Device", "path", m_pDev->Path().c_str());
      cfg.Save();
    }
  }
  m_pConv = MakeConversion();
  // The process's pointer output (XTest or a uinput device made for this board), unless a test
  // brings its own.
  if (m_Env.makeMouse)
    m_pMouse = m_Env.makeMouse(m_StyleName);
  else
    m_pMouse = pointeroutput::MakeMouse({m_StyleName, static_cast<uint16_t>(m_pDev ? m_pDev->VendorId() : 0),
                                         static_cast<uint16_t>(m_pDev ? m_pDev->ProductId() : 0)});
  m_pMouse->SetClock(m_Env.clock.get());
  m_pMouse->LoadSettings(m_Env.configPath);
  m_pOrient = std::make_unique<COrientProcess>(m_StyleName, m_Env.configPath);
  m_pOrient->SetStyleCode(DeviceStyleCode());
  m_bHardKeys = m_pDev && m_pDev->HasHardwareKeys();
  m_pSidekey = std::make_unique<CSidekeyProcess>(m_bHardKeys, m_StyleName);
  m_pSidekey->SetConfigPath(m_Env.configPath);
  m_pSidekey->Reload();
  // The back button's right click lands where the pen last was.
  m_pSidekey->SetRightClick([this] {
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, 2);
  });
  WriteConfigOnStart();
  delete[] m_pBuf;
  m_pBuf = new unsigned char[m_nBufLen]();
  return true;
}

void CZynBoardWorkBase::WriteConfigOnStart() {
  CConfigXML cfg;
  if (!cfg.Open(m_Env.configPath.c_str())) return;
  cfg.SetString("Global", "CurrentRun", "TYPE", m_StyleName.c_str());
  cfg.SetInt(m_StyleName.c_str(), "Flag", "Is_Had_Hand", m_bHardKeys ? 1 : 0);
  cfg.Save();
}

bool CZynBoardWorkBase::Run() {
  if (m_Thread.joinable() || !m_pBuf) return false;
  m_bStop = false;
  m_Thread = std::thread([this] { Entry(); });
  return true;
}

void CZynBoardWorkBase::StopAndJoin() {
  m_bStop = true;
  // The loop may be waiting for a report with no time limit.
  if (m_pDev) m_pDev->WakeReader();
  if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
}

void CZynBoardWorkBase::Entry() {
  // Named for the per-thread counters (top -H, the idle benchmark).
  pthread_setname_np(pthread_self(), "board-work");
  int timeout = m_pDev ? m_pDev->ReadTimeout() : 500;
  m_nLossLimit = timeout > 0 ? 2000 / timeout - 1 : 3;
  if (SendsStartCommand()) SendStart();
  m_bConnected = true;
  m_nFailures = 0;
  UseSilenceWait();
  while (!TestDestroy()) LoopStep();
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  ReleaseAll();
}

void CZynBoardWorkBase::LoopStep() {
  if (OrientFinishStep()) return;
  int n = ReadStaged(m_nBufLen);
  if (n != m_nBufLen) {
    if (CountsSilence()) NoteFailure();
    return;
  }
  std::unique_lock<std::recursive_mutex> lock(m_Lock);
  TakeStaged();
  NoteReport();
  if (!CheckData() && m_pDev && m_pDev->Kind() == kConnCp210x) Resync(lock);
  if (!CheckData() || !ParseData()) return;
  const int type = GetDataType();
  Dispatch(type);
  TapReport(type, type < 0 || type > 9);
}

void CZynBoardWorkBase::TapReport(int type, bool key) {
  CEventTap& tap = CEventTap::Get();
  if (!tap.Listening()) return;
  TapRecord r;
  r.rawX = m_RawX;
  r.rawY = m_RawY;
  r.screenX = m_ScreenX;
  r.screenY = m_ScreenY;
  r.type = type;
  r.key = key;
  r.down = m_pMouse && m_pMouse->IsPressed();
  tap.Offer(r);
}

void CZynBoardWorkBase::BeginOrientFinish() {
  m_FinishMode = m_nOrientMode;
  m_FinishDeadlineMs = Clock().NowMs() + kOrientPauseMs;
  m_Finish = kFinishPause;
}

bool CZynBoardWorkBase::OrientFinishStep() {
  const int phase = m_Finish;
  if (phase == kFinishNone) return false;
  if (phase == kFinishPause) {
    // Short slices, so that stopping the thread is not held up by the pause.
    const int64_t left = m_FinishDeadlineMs - Clock().NowMs();
    if (left > 0) {
      Clock().PauseMs(static_cast<int>(std::min<int64_t>(left, 50)));
      return true;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Finish != kFinishPause) return true;  // a new run began meanwhile
    ConvertRaw();
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseMove);
    m_FinishDeadlineMs = Clock().NowMs() + kOrientDrainLimitMs;
    m_Finish = kFinishDrain;
    return true;
  }
  // A pen already lifted on a board that then stays silent must still end the drain: the read
  // waits at most the read time-out here, whatever the loop waits otherwise.
  if (m_pDev) m_pDev->SetReadWait(m_pDev->ReadTimeout());
  const int n = ReadStaged(m_nBufLen);
  UseSilenceWait();
  int finished = kOrientNone;
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Finish != kFinishDrain) return true;
    if (n == m_nBufLen) {
      TakeStaged();
      NoteReport();
    } else {
      memset(m_pBuf, 0, static_cast<size_t>(m_nBufLen));
    }
    if (IsTouchReport()) {
      if (Clock().NowMs() < m_FinishDeadlineMs) return true;
      zlog::Message("%s: the pen stayed on the board after the calibration run; drawing again",
                    m_StyleName.c_str());
    }
    finished = m_FinishMode;
    m_nOrientMode = kOrientNone;
    m_Finish = kFinishNone;
  }
  ApplyOrientRun(finished);
  return true;
}

void CZynBoardWorkBase::ApplyOrientRun(int mode) {
  if (mode == kOrientScreen) {
    ReloadConversion();
  } else if (m_pSidekey) {
    m_pSidekey->Reload();
  }
  OnOrientApplied(mode);
}

int CZynBoardWorkBase::ReadStaged(int length) {
  if (length > m_nBufLen) length = m_nBufLen;
  m_Staging.assign(static_cast<size_t>(m_nBufLen), 0);
  m_nLastRead = ReadData(m_Staging.data(), length);
  return m_nLastRead;
}

int CZynBoardWorkBase::SilenceWait() const {
  const int timeout = m_pDev ? m_pDev->ReadTimeout() : 500;
  if (!CountsSilence()) return -1;
  return m_bConnected ? timeout : std::max<int>(timeout, kLostRetryMs);
}

void CZynBoardWorkBase::UseSilenceWait() {
  if (m_pDev) m_pDev->SetReadWait(SilenceWait());
}

void CZynBoardWorkBase::TakeStaged() {
  if (m_Staging.size() == static_cast<size_t>(m_nBufLen)) memcpy(m_pBuf, m_Staging.data(), m_Staging.size());
}

void CZynBoardWorkBase::NoteReport() {
  m_nFailures = 0;
  if (m_bConnected) return;
  OnReconnect();
  if (IBoardApp* app = GetBoardApp()) app->UpdateLinkState(true);
  m_bConnected = true;
  UseSilenceWait();
}

void CZynBoardWorkBase::NoteFailure() {
  // A read that waited its time has paced the loop already; one that failed at once must not
  // let it spin.
  if (m_nLastRead < 0) Clock().PauseMs(1);
  // Saturates: a board left silent for months must not wrap the count back into "connected".
  if (m_nFailures < 3 * m_nLossLimit + 1) ++m_nFailures;
  if (m_nFailures > m_nLossLimit && SendsStartCommand()) SendStart();
  if (m_nFailures != 3 * m_nLossLimit) return;
  if (IBoardApp* app = GetBoardApp()) app->UpdateLinkState(false);
  zlog::Out("TIME_LIMIT\n");
  g_bWhiteboardStarted = false;
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_bConnected = false;
  UseSilenceWait();
  ReleaseAll();
}

// A serial line that lost or split bytes would keep every later report out of step until the
// board pauses. Find where the next report starts inside the rejected one and read only the
// bytes it lacks (without the lock), so the stream is back in step at once.
void CZynBoardWorkBase::Resync(std::unique_lock<std::recursive_mutex>& lock) {
  for (int k = 1; k < m_nBufLen; ++k) {
    if (!IsHeaderByte(m_pBuf[k])) continue;
    const size_t keep = static_cast<size_t>(m_nBufLen - k);
    m_Staging.assign(m_pBuf + k, m_pBuf + m_nBufLen);
    m_Staging.resize(static_cast<size_t>(m_nBufLen), 0);
    lock.unlock();
    const bool complete = ReadData(m_Staging.data() + keep, k) == k;
    lock.lock();
    if (complete) {
      TakeStaged();
    } else {
      memset(m_pBuf, 0, static_cast<size_t>(m_nBufLen));
    }
    return;
  }
}

void CZynBoardWorkBase::Dispatch(int type) {
  switch (type) {
    case 0: OnType0(); break;
    case 1: OnType1(); break;
    case 2: OnType2(); break;
    case 3: OnType3(); break;
    case 4: OnType4(); break;
    case 5: OnType5(); break;
    case 6: OnType6(); break;
    case 7: OnType7(); break;
    case 8: OnType8(); break;
    case 9: OnType9(); break;
    default:
      if (m_bHardKeys) KeyMapLookup();
      break;
  }
}

bool CZynBoardWorkBase::CheckData() {
  if (!m_pBuf || m_nBufLen < 8) return false;
  if (m_pBuf[0] != 0xEE && m_pBuf[0] != 0xAA) return false;
  unsigned char x = 0;
  for (int i = 0; i < 7; ++i) x ^= m_pBuf[i];
  return m_pBuf[7] == x;
}

int CZynBoardWorkBase::ReadData(unsigned char* buffer, int length) {
  return m_pDev ? m_pDev->ReadReport(buffer, length) : -1;
}

int CZynBoardWorkBase::WriteData(const unsigned char* buffer, int length) {
  if (!m_pDev) {
    zlog::Out("m_pDev = NULL\n");
    return -1;
  }
  return m_pDev->WriteReport(buffer, length);
}

int CZynBoardWorkBase::SendStart() { return m_pDev ? m_pDev->SendStartCommand() : -1; }

void CZynBoardWorkBase::KeyMapLookup() {
  auto it = m_KeyMap.find(m_pBuf[2]);
  if (it != m_KeyMap.end() && m_pSidekey) m_pSidekey->RunAction(it->second);
}

bool CZynBoardWorkBase::SoftKey(int x, int y, int pen) {
  int index = m_pSidekey ? m_pSidekey->HitTest(x, y) : -1;
  if (index < 0) return false;
  zlog::Out("in base softkey:%d \n", index);
  if (pen == 1 && !m_bPen1Latch) {
    m_pSidekey->FireKey(index, 1);
    m_bPen1Latch = 1;
  } else if (pen == 2 && !m_bPen2Latch) {
    m_pSidekey->FireKey(index, 2);
    m_bPen2Latch = 1;
  }
  return true;
}

void CZynBoardWorkBase::ConvertRaw() {
  ScreenPoint p = m_pConv->Convert(m_RawX, m_RawY);
  m_ScreenX = p.x;
  m_ScreenY = p.y;
}

void CZynBoardWorkBase::ReloadConversion() {
  // Built without the report lock (it loads the configuration), swapped in under it.
  std::unique_ptr<CConversionBase> conv = MakeConversion();
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_pConv = std::move(conv);
}

std::unique_ptr<CConversionBase> CZynBoardWorkBase::MakeConversion() {
  auto conv = CreateConversion(m_StyleName, "coordinate", m_Env.configPath);
  // Codes that share a section can differ in what they report (ET's 12 bits beside ETPD's 14),
  // and a record names the code that made it.
  const int code = DeviceStyleCode();
  const styles::StyleRow* row = styles::Row(code);
  if (row && row->section && m_StyleName == row->section && row->raw.xMax > row->raw.xMin) {
    conv->SetRawRange(row->raw);
    conv->SetBoard(code, row->raw, row->rangeFixed);
  }
  // The catalogue may know the board's own range: a better map before the first calibration.
  double range[4];
  if (m_pDev && m_pDev->CatalogRange(range)) conv->SetRawRange(RawRange{range[0], range[2], range[1], range[3]});
  PrepareConversion(*conv);
  conv->Initialize();
  return conv;
}

bool CZynBoardWorkBase::Command(int number, int value) {
  // What reads the configuration runs without the report lock: a slow or failing load must not
  // hold up the reports (or a main loop waiting for them).
  switch (number) {
    case 0: {
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      if (value == 0) m_nOrientMode = kOrientNone;
      return true;
    }
    case 1:
    case 2: {
      // The previous run is still finishing: its calibration applies before the new run.
      int finished = kOrientNone;
      if (COrientProcess::CanStart(value, number)) {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_Finish != kFinishNone) {
          finished = m_FinishMode;
          m_Finish = kFinishNone;
        }
      }
      if (finished != kOrientNone) ApplyOrientRun(finished);
      // A refused count (outside what a run can take) leaves the mode as it was.
      // What the client announced holds for this run only.
      const unsigned advises = m_nClientAdvises.exchange(0);
      if (!m_pOrient || !m_pOrient->Start(value, number, advises)) {
        zlog::Trace("Orient", "calibration with %d points refused", value);
        return false;
      }
      m_nOrientMode = number;
      return true;
    }
    case 3:
      if (m_pSidekey) m_pSidekey->ReloadEnable();
      return true;
    case kAdvisesCommand:
      m_nClientAdvises = static_cast<unsigned>(value);
      return true;
    default:
      return false;
  }
}

void CZynBoardWorkBase::OnWorkTimer() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  OnType2();
}

void CZynBoardWorkBase::RunSideKeyPending() {
  // The side keys lock themselves; taking the report lock here would hold up the report the
  // user is making while a delayed action runs.
  if (m_pSidekey) m_pSidekey->RunPending();
}

int CZynBoardWorkBase::DeviceStyleCode() { return m_pDev ? m_pDev->Style() : -1; }

bool CZynBoardWorkBase::IsSameDevice(const DeviceRecord& record) {
  return m_pDev && m_pDev->IsSameDevice(record);
}

std::string CZynBoardWorkBase::DevicePath() { return m_pDev ? m_pDev->Path() : std::string(); }

int CZynBoardWorkBase::DeviceKind() { return m_pDev ? m_pDev->Kind() : 0; }

unsigned CZynBoardWorkBase::DeviceVendorId() { return m_pDev ? m_pDev->VendorId() : 0; }

unsigned CZynBoardWorkBase::DeviceProductId() { return m_pDev ? m_pDev->ProductId() : 0; }
