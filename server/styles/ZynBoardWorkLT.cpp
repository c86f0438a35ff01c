#include "ZynBoardWorkLT.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "BoardApp.h"
#include "ConversionATF.h"
#include "DeviceBase.h"
#include "Globals.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "ZynBoardWorkETPD.h"
#include "StyleMakers.h"

namespace {

constexpr int kAnswerWindowMs = 20;  // for "InBoardFrm" after "bard"
constexpr int kReadPauseMicros = 100;
constexpr int kSplitDeadZone = 9;    // pixels either side of the split where one touch does nothing
const ScreenPoint kNoPosition{INT_MIN, INT_MIN};

bool Touching(int32_t status) { return status == LtReport::kTouching; }

PointerPairRow LtPairRow() {
  PointerPairRow row;
  row.split = PointerPairRow::kSplitBySide;
  row.deadBand = kSplitDeadZone;
  row.bandForSecondAlone = true;
  row.secondOnLineKeepsOrder = true;
  row.releaseAllRunsHandlers = false;
  row.silenceReleaseMs = CZynBoardWorkLT::kSilenceReleaseMs;
  return row;
}

}  // namespace

const PointerPairRow CZynBoardWorkLT::kPairRow = LtPairRow();

CZynBoardWorkLT::CZynBoardWorkLT(WorkEnvironment env)
    : CZynBoardWorkBase(std::move(env)),
      m_pTracker(std::make_unique<CTouchTracker>()),
      m_Pair(kPairRow, Clock(), m_ScreenX, m_ScreenY) {
  m_StyleName = "ZynBoardWorkLT";
  m_nBufLen = LtReport::kLength;
  m_KeyMap.clear();
  PairRoute route;
  route.touchT = [this](double x, double y) { TouchT(x, y); };
  route.touchS = [this](double x, double y) { TouchS(x, y); };
  route.releaseT = [this] { OnType2(); };
  route.releaseS = [this] { OnType3(); };
  m_Pair.SetRoute(std::move(route));
}

CZynBoardWorkLT::~CZynBoardWorkLT() {
  StopAndJoin();
  if (IBoardApp* app = GetBoardApp()) app->DisconnectDual();
  zlog::Out("$########in CZynBoardWorkLT::~CZynBoardWorkLT()\n");
}

bool CZynBoardWorkLT::Init(CDeviceBase* device) {
  const bool ok = CZynBoardWorkBase::Init(device);
  m_Pair.SetOutput(m_pMouse.get());
  if (!ok) return false;
  // The key names apply from the start, not only after the pen-tray tool's first reload.
  LoadPenSet();
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  SendScanWindow();
  if (m_pSidekey) m_pSidekey->DeriveKeySize();
  return true;
}

LtReport CZynBoardWorkLT::Decode(const unsigned char* buffer) {
  int32_t v[6];
  memcpy(v, buffer, sizeof v);
  LtReport r;
  r.x1 = v[0];
  r.y1 = v[1];
  r.status1 = v[2];
  r.x2 = v[3];
  r.y2 = v[4];
  r.status2 = v[5];
  return r;
}

void CZynBoardWorkLT::Encode(const LtReport& r, unsigned char* buffer) {
  const int32_t v[6] = {r.x1, r.y1, r.status1, r.x2, r.y2, r.status2};
  memcpy(buffer, v, sizeof v);
}

// ---- configuration ----

bool CZynBoardWorkLT::LoadPenSet() {
  m_PenKeys.Load(m_Env.configPath, m_StyleName, m_pSidekey.get());
  return true;
}

// ---- the loop ----

// The read sleeps until the image processing queues a result (a frame with a touch, a key code,
// a lift), so a camera that sees nothing costs this thread nothing, and a report is handled as
// soon as it is queued: no pause between reads. Only a pressed pointer bounds the wait, by what
// is left of the silence that releases it.
void CZynBoardWorkLT::LoopStep() {
  if (OrientFinishStep()) return;
  if (m_pDev) m_pDev->SetReadWait(ReadWaitMs());
  if (ReadStaged(m_nBufLen) != m_nBufLen) {
    ReleaseOnSilence();
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    TakeStaged();
    m_Pair.NoteReport();
    HandleReport();
    const int status = m_Report.status1;
    TapReport(status, status == LtReport::kFront || status == LtReport::kBack);
  }
  FinishPendingKey();
}

int CZynBoardWorkLT::ReadWaitMs() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_Pair.SilenceLeftMs();
}

// At the end of a calibration run the pen counts as lifted only when a processed frame showed
// no spot, which the camera reports (the touch ended). A read that finds no result yet says
// nothing: at 30 or 90 frames a second most reads fall between two frames. A camera silent for
// as long as a stall takes ends the wait, and the stop request is seen between reads.
int CZynBoardWorkLT::ReadData(unsigned char* buffer, int length) {
  int n = CZynBoardWorkBase::ReadData(buffer, length);
  if (n == length || !OrientFinishing()) return n;
  const int64_t deadline = Clock().NowMs() + kSilenceReleaseMs;
  while (n != length && !TestDestroy() && Clock().NowMs() < deadline) {
    Clock().Pause(kReadPauseMicros);
    n = CZynBoardWorkBase::ReadData(buffer, length);
  }
  return n;
}

bool CZynBoardWorkLT::HandleReport() {
  m_Report = Decode(m_pBuf);
  if (m_nOrientMode != kOrientNone) {
    OnOrientData();
    return true;
  }
  const LtReport& r = m_Report;
  if (r.status1 == LtReport::kFront || r.status2 == LtReport::kFront) {
    OnType4();
    zlog::Out("前键....\n");
    return false;
  }
  if (r.status1 == LtReport::kBack || r.status2 == LtReport::kBack) {
    OnType5();
    zlog::Out("后键....\n");
    return false;
  }
  if (SoftKeys()) {
    zlog::Trace("LTWork", "(%d, %d)", r.status1, r.status2);
    return false;
  }
  if (m_bDual)
    OnDataAlt1();
  else if (m_bDualSplit)
    OnDataAlt2();
  else
    OnData();
  // A pointer the handler released belongs to a user whose touch a key took: that key stays
  // latched while it is held, or it would fire again on the next report.
  if (m_nKeyLatches & 1) m_bPen1Latch = 1;
  if (m_nKeyLatches & 2) m_bPen2Latch = 1;
  m_nKeyLatches = 0;
  // Every camera frame with a touch brings a report: trace only, not standard output, and after
  // the pointer moved.
  zlog::Trace("LTWork", "(%d, %d)", r.status1, r.status2);
  return true;
}

void CZynBoardWorkLT::ReleaseOnSilence() {
  // The pointer flags change on the main thread too (the work timer, leaving the two-user
  // modes): they are read under the lock that guards those writes.
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (!m_Pair.ReleaseOnSilence()) return;
  zlog::Message("%s: no camera reports for %d ms; pointers released", m_StyleName.c_str(),
                kSilenceReleaseMs);
  ResetTracks();
}

bool CZynBoardWorkLT::IsTouchReport() const {
  const LtReport r = Decode(m_pBuf);
  return Touching(r.status1) || Touching(r.status2);
}

// ---- soft keys ----

bool CZynBoardWorkLT::SoftKeys() {
  LtReport& r = m_Report;
  const int32_t xs[2] = {r.x1, r.x2}, ys[2] = {r.y1, r.y2};
  int32_t* statuses[2] = {&r.status1, &r.status2};
  const bool twoUsers = m_bDual || m_bDualSplit;
  bool taken = false;
  m_nKeyLatches = 0;
  for (int i = 0; i < 2; ++i) {
    const int32_t status = *statuses[i];
    if (status != LtReport::kTouching && status != LtReport::kEnded) continue;
    // A point the conversion gives no position (outside the board, a degenerate cell) lies on
    // no key; otherwise the position counts on or off the screen, as the keys lie at its edges.
    ScreenPoint p = kNoPosition;
    m_pConv->ConvertChecked(xs[i], ys[i], p);
    if (p.x == kNoPosition.x && p.y == kNoPosition.y) continue;
    const int pen = SoftKeyOf(p.x, p.y, status);
    if (pen == 0) continue;
    // A lift on a key goes on to the pointers as well: a touch that slid onto the key and was
    // lifted there must not leave its pointer pressed.
    if (status == LtReport::kEnded) continue;
    // One user: the key takes the report.
    if (!twoUsers) return true;
    // Two users: the key takes its own touch only; the other user's goes on to the pointers.
    *statuses[i] = LtReport::kNone;
    m_nKeyLatches |= pen;
    taken = true;
  }
  return taken && r.status1 == LtReport::kNone && r.status2 == LtReport::kNone;
}

int CZynBoardWorkLT::SoftKeyOf(int x, int y, int status) {
  const int index = m_pSidekey ? m_pSidekey->HitTest(x, y) : -1;
  if (index < 0) return 0;
  zlog::Out("index--%d  status--%d is_press_t--%d\n", index, status, m_bPen1Latch);
  const bool second = m_bDualSplit && index >= kFirstSecondUserKey;
  int& latch = second ? m_bPen2Latch : m_bPen1Latch;
  if (status == LtReport::kTouching) {
    if (!latch) m_pSidekey->FireKey(index, second ? 2 : 1);
    latch = 1;
  } else if (status == LtReport::kEnded) {
    latch = 0;
  }
  return second ? 2 : 1;
}

// ---- single mode and the two pointers ----

void CZynBoardWorkLT::OnData() {
  const LtReport& r = m_Report;
  if (Touching(r.status1)) {
    if (Touching(r.status2))
      TouchT((r.x1 + static_cast<double>(r.x2)) / 2, (r.y1 + static_cast<double>(r.y2)) / 2);
    else
      TouchT(r.x1, r.y1);
  } else if (Touching(r.status2)) {
    TouchT(r.x2, r.y2);
  } else {
    OnType2();
  }
}

void CZynBoardWorkLT::TouchT(double x, double y) {
  m_RawX = x;
  m_RawY = y;
  OnType0();
}

void CZynBoardWorkLT::TouchS(double x, double y) {
  m_RawSX = x;
  m_RawSY = y;
  OnType1();
}

void CZynBoardWorkLT::OnType0() {
  ScreenPoint p;
  if (!m_pConv->ConvertChecked(m_RawX, m_RawY, p)) return;
  m_Pair.TouchT(p.x, p.y);
}

void CZynBoardWorkLT::OnType1() {
  ScreenPoint p;
  if (!m_pConv->ConvertChecked(m_RawSX, m_RawSY, p)) return;
  m_Pair.TouchS(p.x, p.y);
}

void CZynBoardWorkLT::OnType2() {
  if (m_pOrient) m_pOrient->ResetTouch();
  m_bPen1Latch = 0;
  m_Pair.ReleaseT();
}

void CZynBoardWorkLT::OnType3() {
  m_Pair.ReleaseS();
  m_bPen2Latch = 0;
}

// Only the pointers: a soft key held through the camera's silence stays latched.
void CZynBoardWorkLT::ReleaseAll() { m_Pair.ReleaseAll(); }

// ---- dual mode: two fingers followed across frames ----

void CZynBoardWorkLT::OnDataAlt1() {
  const LtReport& r = m_Report;
  m_Current.clear();
  const int32_t xs[2] = {r.x1, r.x2}, ys[2] = {r.y1, r.y2}, statuses[2] = {r.status1, r.status2};
  for (int i = 0; i < 2; ++i) {
    ScreenPoint p;
    if (Touching(statuses[i]) && m_pConv->ConvertChecked(xs[i], ys[i], p))
      m_Current.emplace_back(p.x, p.y);
  }
  m_pTracker->Track(m_Current);
  for (const CTrackPoint& e : m_Current) {
    if (e.touching) continue;
    if (e.id == m_nTrackT) {
      OnType2();
      m_nTrackT = -1;
    } else if (e.id == m_nTrackS) {
      OnType3();
      m_nTrackS = -1;
    }
  }
  if (m_nTrackT == -1) {
    for (const CTrackPoint& e : m_Current)
      if (e.touching && e.id != m_nTrackS) {
        m_nTrackT = e.id;
        break;
      }
  }
  if (m_nTrackS == -1) {
    for (const CTrackPoint& e : m_Current)
      if (e.touching && e.id != m_nTrackT) {
        m_nTrackS = e.id;
        break;
      }
  }
  zlog::Trace("LTWork", "..........size: %d", static_cast<int>(m_Current.size()));
  for (const CTrackPoint& e : m_Current) {
    if (!e.touching) continue;
    const int x = static_cast<int>(CTouchTracker::SmoothedX(e));
    const int y = static_cast<int>(CTouchTracker::SmoothedY(e));
    if (e.id == m_nTrackT) {
      m_Pair.TouchT(x, y);
    } else if (e.id == m_nTrackS) {
      m_Pair.TouchS(x, y);
    }
  }
}

void CZynBoardWorkLT::ResetTracks() {
  m_pTracker->Reset();
  m_nTrackT = -1;
  m_nTrackS = -1;
}

// ---- split mode: T on the left part of the screen, S on the right ----

int CZynBoardWorkLT::SplitOrHalfWidth() const {
  const int split = m_nSplit;
  return split < 1 ? m_pConv->ScreenWidth() / 2 : split;
}

void CZynBoardWorkLT::OnDataAlt2() {
  const LtReport& r = m_Report;
  const int32_t xs[2] = {r.x1, r.x2}, ys[2] = {r.y1, r.y2}, statuses[2] = {r.status1, r.status2};
  PairPoint points[2];
  for (int i = 0; i < 2; ++i) {
    PairPoint& p = points[i];
    p.touching = Touching(statuses[i]);
    p.lifted = !p.touching;
    p.x = xs[i];
    p.y = ys[i];
    // A point that does not touch counts as the board origin.
    p.screenX = p.touching ? m_pConv->Convert(xs[i], ys[i]).x : m_pConv->Convert(0, 0).x;
  }
  m_Pair.RouteSplit(points, SplitOrHalfWidth());
}

// ---- calibration ----

void CZynBoardWorkLT::OnOrientData() {
  const LtReport& r = m_Report;
  if (Touching(r.status1)) {
    zlog::Trace("LTWork", "1");
    m_RawX = r.x1;
    m_RawY = r.y1;
  } else if (Touching(r.status2)) {
    zlog::Trace("LTWork", "2");
    m_RawX = r.x2;
    m_RawY = r.y2;
  } else {
    zlog::Trace("LTWork", "0");
    if (m_pOrient) m_pOrient->ResetTouch();
    return;
  }
  if (!m_pOrient) return;
  int sx = static_cast<int>(m_RawX), sy = static_cast<int>(m_RawY);
  if (m_nOrientMode == kOrientSideKey) {
    // Soft keys are learned where the conversion puts them on the screen (or beside it).
    ScreenPoint p;
    m_pConv->ConvertChecked(m_RawX, m_RawY, p);
    sx = p.x;
    sy = p.y;
  }
  if (m_pOrient->Feed(sx, sy)) {
    zlog::Out("....return true\n");
    BeginOrientFinish();
  }
}

void CZynBoardWorkLT::OnOrientApplied(int mode) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (mode == kOrientSideKey && m_pSidekey) m_pSidekey->DeriveKeySize();
  SendScanWindow();
}

void CZynBoardWorkLT::SendScanWindow() {
  const auto* atf = dynamic_cast<const CConversionATF*>(m_pConv.get());
  if (!m_pDev || !atf) return;
  uint64_t first = 0, second = 0;
  atf->PackedScanWindow(first, second);
  int w[4];
  atf->GetScanWindow(w);
  zlog::Trace("LTWork", "scan window x %d..%d, y %d..%d", w[1], w[0], w[2], w[3]);
  m_pDev->SetScanWindow(first, second);
}

void CZynBoardWorkLT::SendWholeFrame() {
  if (!m_pDev) return;
  uint64_t first = 0, second = 0;
  CConversionATF::PackScanWindow(0, kFrameWidth, 0, kFrameHeight, first, second);
  m_pDev->SetScanWindow(first, second);
}

// ---- pen keys ----

void CZynBoardWorkLT::OnType4() {
  if (m_bPen1Latch) return;
  g_bInBoardFrame = false;
  if (m_pSidekey) m_pSidekey->RunAction("front");
  m_bPen1Latch = 1;
  // A running whiteboard application may claim the key ("InBoardFrm") within the answer
  // window; the loop finishes the key after it.
  if (g_bWhiteboardStarted) {
    if (IBoardApp* app = GetBoardApp()) app->SendToWhiteboard("bard", 4);
    m_nKeyPending = kKeyFront;
  } else {
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseLeftClick);
  }
}

void CZynBoardWorkLT::OnType5() {
  if (m_bPen1Latch) return;
  g_bInBoardFrame = false;
  m_bPen1Latch = 1;
  if (g_bWhiteboardStarted) {
    if (IBoardApp* app = GetBoardApp()) app->SendToWhiteboard("bard", 4);
    m_nKeyPending = kKeyBack;
  } else if (m_pSidekey) {
    m_pSidekey->RunAction("back");
  }
}

void CZynBoardWorkLT::FinishPendingKey() {
  if (m_nKeyPending == kKeyNone) return;
  Clock().PauseMs(kAnswerWindowMs);
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  const int key = m_nKeyPending.exchange(kKeyNone);
  if (key == kKeyFront && !g_bInBoardFrame)
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseLeftClick);
  if (key == kKeyBack && m_pSidekey) m_pSidekey->RunAction("back");
}

// ---- commands ----

bool CZynBoardWorkLT::Command(int number, int value) {
  IBoardApp* app = GetBoardApp();
  switch (number) {
    case 0: {
      if (value != 0) return true;
      CZynBoardWorkBase::Command(0, 0);
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      SendScanWindow();
      if (m_pSidekey) m_pSidekey->DeriveKeySize();
      return true;
    }
    case 1:
    case 2: {
      if (!CZynBoardWorkBase::Command(number, value)) return false;
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      // Targets and soft keys lie beyond the current window: the whole frame while learning.
      SendWholeFrame();
      return true;
    }
    case 4:
      return LoadPenSet();
    case 8:
    case 9: {
      {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        (number == 8 ? m_bDual : m_bDualSplit) = true;
        ResetTracks();
      }
      if (app) app->ConnectDual(value);
      return true;
    }
    case 10: {
      {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // The second user's pointer must not stay down in the application once it is gone.
        m_Pair.EndSecondUser();
        m_bDual = false;
        m_bDualSplit = false;
        m_nSplit = -1;
        ResetTracks();
      }
      if (app) app->DisconnectDual();
      return true;
    }
    case 11:
      m_nSplit = value;
      zlog::Out("mid = %d\n", value);
      return true;
    default:
      return CZynBoardWorkBase::Command(number, value);
  }
}

BOARD_WORK_MAKER(CZynBoardWorkLT)
