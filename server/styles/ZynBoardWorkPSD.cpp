#include "ZynBoardWorkPSD.h"

#include <cstdio>

#include "BoardApp.h"
#include "ConversionBase.h"
#include "DeviceBase.h"
#include "Globals.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "PsReport.h"
#include "SidekeyProcess.h"
#include "StyleMakers.h"

namespace {

constexpr int kFirstSecondUserKey = 14;  // dual split: soft keys 14..27 belong to the second pen
// A lift time-out that expires this soon after a 0x62 contact lost a race with it: that contact
// has restarted the timer, whose own expiry lifts the pen.
constexpr int64_t kLiftRaceMs = 90;

}  // namespace

const unsigned char CZynBoardWorkPSD::kDualSplitOn[8] = {0xDE, 0, 0, 0, 0, 0, 0, 0xDE};
const unsigned char CZynBoardWorkPSD::kDualSplitOff[8] = {0xDF, 0, 0, 0, 0, 0, 0, 0xDF};

namespace {

PointerPairRow PsdPairRow() {
  PointerPairRow row;
  row.tVariant = PointerPairRow::kSmoothed;
  row.split = PointerPairRow::kSplitNone;
  return row;
}

}  // namespace

const PointerPairRow CZynBoardWorkPSD::kPairRow = PsdPairRow();

CZynBoardWorkPSD::CZynBoardWorkPSD(WorkEnvironment env)
    : CZynBoardWorkBase(std::move(env)), m_Pair(kPairRow, Clock(), m_ScreenX, m_ScreenY) {
  m_StyleName = "ZynBoardWorkPSD";
  m_nBufLen = psreport::kLength;
  m_KeyMap.clear();
  for (const psreport::KeyCode& k : psreport::kKeyCodes) {
    m_KeyMap[k.first] = k.action;
    m_KeyMap[k.second] = k.action;
  }
}

CZynBoardWorkPSD::~CZynBoardWorkPSD() {
  StopAndJoin();
  if (IBoardApp* app = GetBoardApp()) app->DisconnectDual();
}

bool CZynBoardWorkPSD::Init(CDeviceBase* device) {
  const bool ok = CZynBoardWorkBase::Init(device);
  m_Pair.SetOutput(m_pMouse.get());
  if (!ok) return false;
  return LoadConfig();
}

bool CZynBoardWorkPSD::LoadConfig() {
  m_Size.Load(m_Env.configPath, m_StyleName);
  return true;
}

int CZynBoardWorkPSD::GetDataType() { return psreport::TypeOf(m_pBuf, psreport::kPsdTypes); }

bool CZynBoardWorkPSD::ParseData() {
  psreport::Position(m_pBuf, m_RawX, m_RawY);
  return true;
}

void CZynBoardWorkPSD::LoopStep() {
  m_bLooping = true;
  if (OrientFinishStep()) return;
  TakePause();
  if (ReadStaged(m_nBufLen) != m_nBufLen) {
    NoteFailure();
    return;
  }
  std::unique_lock<std::recursive_mutex> lock(m_Lock);
  TakeStaged();
  NoteReport();
  if (!CheckData() && m_pDev && m_pDev->Kind() == kConnCp210x) Resync(lock);
  if (!CheckData() || !ParseData()) return;
  const int type = GetDataType();
  RouteReport(type);
  TapReport(type, type == psreport::kKeyType);
}

void CZynBoardWorkPSD::TakePause() {
  for (int left = m_nPauseMs.exchange(0); left > 0 && !TestDestroy(); left -= 50)
    Clock().PauseMs(left < 50 ? left : 50);
}

void CZynBoardWorkPSD::RouteReport(int type) {
  m_nLastType = type;
  if (m_nOrientMode != kOrientNone) {
    OnOrientData();
  } else if (type == psreport::kKeyType) {
    if (m_pDev && m_pDev->HasHardwareKeys()) KeyMapLookup();
  } else if (type == 6 || type == 7) {
    OnContactSize();
  } else if (IsContact(type) && SoftKey(static_cast<int>(m_RawX), static_cast<int>(m_RawY), 0)) {
    // A 0x62 touch on a soft key ends with no lift report either: the time-out frees the key.
    NoteContact(type);
  } else if (m_bDualSplit) {
    OnDataAlt2();
  } else {
    OnData();
  }
}

bool CZynBoardWorkPSD::SoftKey(int x, int y, int) {
  if (!m_bDualSplit) return CZynBoardWorkBase::SoftKey(x, y, 1);
  int index = m_pSidekey ? m_pSidekey->HitTest(x, y) : -1;
  if (index < 0) return false;
  // In dual split the keys belong to a user by their place, not by the pen that touched them.
  int pen = index >= kFirstSecondUserKey ? 2 : 1;
  int& latch = pen == 2 ? m_bPen2Latch : m_bPen1Latch;
  if (!latch) {
    m_pSidekey->FireKey(index, pen);
    latch = 1;
  }
  return true;
}

void CZynBoardWorkPSD::Touch() {
  ConvertRaw();
  m_Pair.TouchT(m_ScreenX, m_ScreenY);
}

void CZynBoardWorkPSD::Release() {
  ConvertRaw();
  m_Pair.ReleaseT();
}

// The report's position is the second pen's: S's point, converted like T's.
void CZynBoardWorkPSD::TouchSecond() {
  ConvertRaw();
  m_Pair.TouchS(m_ScreenX, m_ScreenY);
}

void CZynBoardWorkPSD::ReleaseSecond() {
  ConvertRaw();
  m_Pair.PlaceS(m_ScreenX, m_ScreenY);
  m_Pair.ReleaseS();
}

void CZynBoardWorkPSD::StopLiftTimer() {
  IBoardApp* app = GetBoardApp();
  if (app && app->IsTimerRunning(kWorkTimerId)) app->StopTimer(kWorkTimerId);
}

void CZynBoardWorkPSD::RestartLiftTimer() {
  m_nLastTimedMs = Clock().NowMs();
  StopLiftTimer();
  if (IBoardApp* app = GetBoardApp()) app->PostAction(2);
}

void CZynBoardWorkPSD::NoteContact(int type) {
  const bool timed = type == 8 || type == 9;
  const int pen = m_bDualSplit && (type == 1 || type == 9) ? 1 : 0;
  m_bTimed[pen] = timed;
  if (timed) {
    RestartLiftTimer();
    return;
  }
  const bool otherPending = pen == 0 ? m_bTimed[1] && m_Pair.SDown() : m_bTimed[0] && m_Pair.TDown();
  if (!otherPending) StopLiftTimer();
}

void CZynBoardWorkPSD::OnData() {
  switch (m_nLastType) {
    case 8:
    case 9:
    case 0:
    case 1:
      Touch();
      NoteContact(m_nLastType);
      break;
    case 2:
    case 3:
      if (m_bTimed[0]) break;
      Release();
      m_bPen1Latch = 0;
      break;
    default:
      break;
  }
}

void CZynBoardWorkPSD::OnType2() {
  if (Clock().NowMs() - m_nLastTimedMs < kLiftRaceMs) return;
  // Whatever soft key a vanished pen held is free again.
  m_bPen1Latch = 0;
  m_bPen2Latch = 0;
  if (m_bDualSplit) {
    LiftTimedDual();
    return;
  }
  if (!m_Pair.TDown()) return;  // the contact was on a soft key, or the pen is already up
  Release();
  ConvertRaw();
  m_pMouse->MouseActionSmoothed(m_ScreenX, m_ScreenY, kMouseMove);
}

void CZynBoardWorkPSD::LiftTimedDual() {
  // The last raw point may be the other user's: no move after the release here. S is released
  // where the second pen was last; T at the last converted point, which both pens share.
  if (m_bTimed[0] && m_Pair.TDown()) m_Pair.ReleaseT();
  if (m_bTimed[1] && m_Pair.SDown()) m_Pair.ReleaseS();
}

void CZynBoardWorkPSD::OnDataAlt2() {
  switch (m_nLastType) {
    case 0:
    case 8:
      // The first pen still drives the system pointer: its 0x62 contacts are lifted by the
      // time-out here too, or the button would stay pressed when the board goes quiet.
      Touch();
      NoteContact(m_nLastType);
      break;
    case 1:
    case 9:
      // So are the second pen's, or the second user's pointer would stay down.
      TouchSecond();
      NoteContact(m_nLastType);
      break;
    case 2:
      m_bPen1Latch = 0;
      Release();
      break;
    case 3:
      m_bPen2Latch = 0;
      ReleaseSecond();
      break;
    default:
      break;
  }
}

void CZynBoardWorkPSD::OnOrientData() {
  const int type = m_nLastType;
  if (IsLift(type)) {
    if (m_pOrient) m_pOrient->ResetTouch();
    return;
  }
  if (!IsContact(type)) return;
  if (m_pOrient && m_pOrient->Feed(static_cast<int>(m_RawX), static_cast<int>(m_RawY)))
    FinishOrientRun();
}

void CZynBoardWorkPSD::FinishOrientRun() {
  zlog::Out("....return true\n");
  BeginOrientFinish();
}

bool CZynBoardWorkPSD::IsTouchReport() const {
  return m_pBuf[2] == psreport::kTimedContact || m_pBuf[2] == psreport::kContact;
}

void CZynBoardWorkPSD::OnContactSize() {
  IBoardApp* app = GetBoardApp();
  if (!app) return;
  int value = m_pBuf[4] * 256 + m_pBuf[5];
  if (m_Size.Reporting()) {
    char text[16];
    snprintf(text, sizeof text, "%i", value);
    app->NotifyClient(text);
    return;
  }
  const char* code = m_Size.Classify(value);
  if (!code) return;
  app->SendToWhiteboard(code, 4);
  if (CPenContactSize::IsEraser(code) && !g_bWhiteboardStarted) {
    app->PostAction(0);
    // Give the whiteboard application a second to come up before the next report.
    m_nPauseMs = 1000;
  }
}

void CZynBoardWorkPSD::ReleaseAll() { m_Pair.ReleaseAll(); }

void CZynBoardWorkPSD::SetDualSplit(bool on) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!on) {
    // The second user's pointer must not stay down once the mode is gone, nor its time-out state
    // stay behind: a pending one would keep the lift timer for pen 1's next stroke and cut it.
    m_Pair.EndSecondUser();
    m_bTimed[1] = false;
    m_bPen2Latch = 0;
  }
  m_bDualSplit = on;
}

bool CZynBoardWorkPSD::Command(int number, int value) {
  IBoardApp* app = GetBoardApp();
  switch (number) {
    case 5:
      return LoadConfig();
    case 6:
      return m_Size.SetReporting(value);
    // The mode changes between reports (the lock); connecting and writing to the board happen
    // outside it, so report handling never waits for them.
    case 9:
      SetDualSplit(true);
      if (app) app->ConnectDual(value);
      WriteData(kDualSplitOn, sizeof kDualSplitOn);
      return true;
    case 10:
      // The second pen is released (over the connection) before the connection closes.
      SetDualSplit(false);
      if (app) app->DisconnectDual();
      WriteData(kDualSplitOff, sizeof kDualSplitOff);
      return true;
    case 11:
      zlog::Out("mid = %d\n", value);
      return true;
    default:
      return CZynBoardWorkBase::Command(number, value);
  }
}

BOARD_WORK_MAKER(CZynBoardWorkPSD)
