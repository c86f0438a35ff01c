/*
 * Turns complete touch reports into moves and releases of two pointers. Each loop step reads a
 * report without the lock, then takes m_Lock, checks and decodes it into m_Pt and lets the style's
 * Route choose a handler. Touches end in m_Pair, which in split mode calls back into this class
 * through the functions set in the constructor. Commands change modes and the split position under
 * the same lock, so a change falls between two reports.
 */
#include "ZynBoardWorkTwoPoint.h"

#include <cstdio>
#include <cstring>

#include "BoardApp.h"
#include "ConfigXML.h"
#include "ConversionBase.h"
#include "DeviceBase.h"
#include "Globals.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"

namespace {

// A read that fails at once (the frame is going away) must not make the loop spin a core until
// the removal arrives; a read that waited its time-out is tried again at once.
constexpr int kReadErrorPauseMs = 20;

// Low byte first: 0x34, 0x12 gives 0x1234, or 4660. The result runs from 0 to 65535 and is never
// negative.
int U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

CZynBoardWorkTwoPoint::CZynBoardWorkTwoPoint(WorkEnvironment env, const char* styleName,
                                             unsigned char reportId, int classifyScale,
                                             const PointerPairRow& pairRow)
    : CZynBoardWorkBase(std::move(env)),
      m_Pair(pairRow, Clock(), m_ScreenX, m_ScreenY),
      m_nReportId(reportId),
      m_nClassifyScale(classifyScale) {
  m_StyleName = styleName;
  m_nBufLen = kReportLength;
  m_KeyMap.clear();
  // The functions capture `this`, so the pair must not call them once the object is being
  // destroyed. Touches go through TouchTAt and TouchSAt, so the raw point is stored before a
  // style's handler runs.
  PairRoute route;
  route.touchT = [this](double x, double y) { TouchTAt(x, y); };
  route.touchS = [this](double x, double y) { TouchSAt(x, y); };
  route.releaseT = [this] { OnType2(); };
  route.releaseS = [this] { OnType3(); };
  m_Pair.SetRoute(std::move(route));
}

CZynBoardWorkTwoPoint::~CZynBoardWorkTwoPoint() {
  // The work thread has to end first, because its loop uses m_Pair and m_Pt, which are destroyed
  // after this body.
  StopAndJoin();
  if (IBoardApp* app = GetBoardApp()) app->DisconnectDual();
}

void CZynBoardWorkTwoPoint::Decode(const unsigned char* report, Point out[2]) {
  for (int i = 0; i < 2; ++i) {
    // Byte 0 is the report identifier, so the points start at bytes 1 and 11. The length is not
    // checked here; LoopStep passes on full reports only.
    const unsigned char* p = report + 1 + 10 * i;
    out[i].status = p[0];
    out[i].id = p[1];
    out[i].x = U16(p + 2);
    out[i].y = U16(p + 4);
    out[i].width = U16(p + 6);
    out[i].height = U16(p + 8);
  }
}

// Point 1 counts whatever its status. Sizes 120 + 90 alone give 210 / 2 / 10 = 10; a touching
// second point of 30 + 40 makes it 280 / 2 / 10 = 14. Both divisions drop the remainder.
int CZynBoardWorkTwoPoint::PressValue(const Point points[2]) {
  int sum = points[0].width + points[0].height;
  if (points[1].status == kTouching) sum += points[1].width + points[1].height;
  return sum / 2 / 10;
}

bool CZynBoardWorkTwoPoint::Init(CDeviceBase* device) {
  LoadConfig();  // cannot fail: missing settings read as 0
  const bool ok = CZynBoardWorkBase::Init(device);
  // Runs even when the base Init failed; the pair then gets whatever m_pMouse holds.
  m_Pair.SetOutput(m_pMouse.get());
  return ok;
}

bool CZynBoardWorkTwoPoint::LoadConfig() {
  CConfigXML cfg;
  // The zeros stand when the file does not open, which leaves the gesture switch off.
  int value1 = 0, value2 = 0, gesture = 0;
  if (cfg.Open(m_Env.configPath.c_str())) {
    cfg.GetInt(m_StyleName.c_str(), "DriverSet", "VALUE1_T", value1, 0);
    cfg.GetInt(m_StyleName.c_str(), "DriverSet", "VALUE2_T", value2, 0);
    cfg.GetInt(m_StyleName.c_str(), "DriverSet", "GESTURE_T", gesture, 0);
  }
  m_nValue1 = value1;
  m_nValue2 = value2;
  m_nGesture = gesture;
  zlog::Out("VALUE1=%d VALUE2=%d m_bGesture=%d\n", value1, value2, gesture);
  return true;
}

bool CZynBoardWorkTwoPoint::CheckData() { return m_pBuf && m_pBuf[0] == m_nReportId; }

bool CZynBoardWorkTwoPoint::ParseData() {
  Decode(m_pBuf, m_Pt);
  return true;
}

int CZynBoardWorkTwoPoint::ReadData(unsigned char* buffer, int length) {
  const int n = m_pDev ? m_pDev->ReadRaw(buffer, length) : -1;
  if (n < 0) Clock().PauseMs(kReadErrorPauseMs);
  return n;
}

int CZynBoardWorkTwoPoint::WriteData(const unsigned char* buffer, int length) {
  return m_pDev ? m_pDev->WriteRaw(buffer, length) : -1;
}

int CZynBoardWorkTwoPoint::SendStart() { return WriteData(StartCommand(), kReportLength); }

void CZynBoardWorkTwoPoint::LoopStep() {
  if (OrientFinishStep()) return;
  // A short or failed read is dropped whole, so Decode never sees a partial report. The lock is
  // not held yet, and a command need not wait for the frame to send something.
  if (ReadStaged(m_nBufLen) != m_nBufLen) {
    if (CountsSilence()) NoteFailure();
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  TakeStaged();
  NoteReport();
  // The identifier is checked before decoding, so a report of another kind leaves m_Pt as it was.
  if (!CheckData() || !ParseData()) return;
  Route();
  TapReport(m_pBuf[1]);
}

bool CZynBoardWorkTwoPoint::IsTouchReport() const {
  return m_pBuf && m_pBuf[0] == m_nReportId && m_pBuf[1] == kTouching;
}

int CZynBoardWorkTwoPoint::SplitX() const {
  // Zero and negative positions count as not set. A screen 1920 wide then splits at 960; without a
  // conversion the result is 0.
  if (m_nSplit >= 1) return m_nSplit;
  return m_pConv ? m_pConv->ScreenWidth() / 2 : 0;
}

int CZynBoardWorkTwoPoint::SplitPosition() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return SplitX();
}

void CZynBoardWorkTwoPoint::PressT(bool measure) {
  // Copied before the replay below, so the last TouchT gets this report's point whatever the
  // earlier calls do to the members.
  const int x = m_ScreenX, y = m_ScreenY;
  if (!measure) {
    m_Pair.TouchT(x, y);
    return;
  }
  // The first two reports of a touch only wait for the contact to settle; the third tells
  // pen, finger and palm apart, then the pointer catches up on all three.
  ++m_nTouchCount;
  if (m_nTouchCount == 1) {
    m_FirstX = m_ScreenX;
    m_FirstY = m_ScreenY;
    return;
  }
  if (m_nTouchCount == 2) {
    m_SecondX = m_ScreenX;
    m_SecondY = m_ScreenY;
    return;
  }
  // Classification comes before the first TouchT, so the application hears of the tool before the
  // pointer moves. A touch that ends after one or two reports makes no TouchT call.
  if (m_nTouchCount == 3) {
    Classify();
    m_Pair.TouchT(m_FirstX, m_FirstY);
    m_Pair.TouchT(m_SecondX, m_SecondY);
  } else {
    // Past the third report: the count stays put, so a long touch never wraps it.
    m_nTouchCount = 4;
  }
  m_Pair.TouchT(x, y);
}

void CZynBoardWorkTwoPoint::Classify() {
  const int d = PressValue(m_Pt);
  zlog::Out("iPressVal:%d\n", d);
  IBoardApp* app = GetBoardApp();
  if (!app) return;
  if (m_bReportSize) {
    // The largest value is 4 * 65535 / 2 / 10 = 13107, so the text always fits.
    char text[16];
    snprintf(text, sizeof text, "%i", d);
    app->NotifyClient(text);
    return;
  }
  if (!m_nGesture) return;
  // With scale 2, a value of 14 gives 28: thresholds 20 and 40 select "moue". A result equal to
  // either threshold also falls in this middle range.
  const int v = m_nClassifyScale * d;
  if (v < m_nValue1) {
    app->SendToWhiteboard("pend", 4);
  } else if (v > m_nValue2) {
    // A palm asks for the whiteboard application; one that already runs is not started again.
    if (!g_bWhiteboardStarted) app->PostAction(0);
    app->SendToWhiteboard("earh", 4);
  } else {
    app->SendToWhiteboard("moue", 4);
  }
}

void CZynBoardWorkTwoPoint::ConvertS() {
  const ScreenPoint p = m_pConv->Convert(m_RawSX, m_RawSY);
  m_Pair.PlaceS(p.x, p.y);
}

void CZynBoardWorkTwoPoint::TouchTAt(double x, double y) {
  m_RawX = x;
  m_RawY = y;
  OnType0();
}

void CZynBoardWorkTwoPoint::TouchSAt(double x, double y) {
  m_RawSX = x;
  m_RawSY = y;
  OnType1();
}

// Uses the point ConvertS last placed in the pair, so a new raw point must be converted first.
void CZynBoardWorkTwoPoint::PressS() { m_Pair.TouchS(m_Pair.SX(), m_Pair.SY()); }

void CZynBoardWorkTwoPoint::RouteSplit() {
  PairPoint points[2];
  for (int i = 0; i < 2; ++i) {
    const Point& p = m_Pt[i];
    PairPoint& out = points[i];
    // A status other than 0 or 7 sets neither flag.
    out.touching = p.status == kTouching;
    out.lifted = p.status == kLifted;
    out.x = p.x;
    out.y = p.y;
    // A point that does not touch counts as the board origin.
    out.screenX = out.touching ? m_pConv->Convert(p.x, p.y).x : m_pConv->Convert(0, 0).x;
  }
  m_Pair.RouteSplit(points, SplitX());
}

void CZynBoardWorkTwoPoint::OnType2() {
  if (m_Pair.TDown()) zlog::Out("OnReleaseT\n");
  if (m_pOrient) m_pOrient->ResetTouch();
  ReleaseLatches(kPointerT);
  m_Pair.ReleaseT();
  // The next touch is measured from its first report again.
  m_nTouchCount = 0;
}

void CZynBoardWorkTwoPoint::OnType3() {
  if (m_Pair.SDown()) zlog::Out("OnReleaseS\n");
  m_Pair.ReleaseS();
  ReleaseLatches(kPointerS);
}

void CZynBoardWorkTwoPoint::ReleaseAll() { m_Pair.ReleaseAll(); }

void CZynBoardWorkTwoPoint::ReleaseLatches(int pointer) {
  (pointer == kPointerT ? m_bPen1Latch : m_bPen2Latch) = 0;
}

void CZynBoardWorkTwoPoint::OnOrientData() {
  const Point& p = m_Pt[0];
  if (p.status == kLifted) {
    if (m_pOrient) m_pOrient->ResetTouch();
    return;
  }
  // A status the frame does not define is no touch: it must not pull a target's average.
  if (p.status != kTouching) return;
  m_RawX = p.x;
  m_RawY = p.y;
  if (m_pOrient && m_pOrient->Feed(p.x, p.y)) {
    zlog::Out("....return true\n");
    // Only marks the run as finished; a later LoopStep completes it through OrientFinishStep,
    // before reading.
    BeginOrientFinish();
  }
}

// A negative argument leaves its mode alone: command 8 passes (1, -1), so a split mode already on
// stays on.
void CZynBoardWorkTwoPoint::SetModes(int dual, int split) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (dual >= 0) m_bDual = dual != 0;
  if (split >= 0) m_bDualSplit = split != 0;
  // Leaving the two-user modes: the second user's pointer must not stay pressed.
  if (!m_bDual && !m_bDualSplit) {
    m_Pair.EndSecondUser();
  } else {
    m_Pair.ResetAssignments();
  }
}

bool CZynBoardWorkTwoPoint::Command(int number, int value) {
  IBoardApp* app = GetBoardApp();
  switch (number) {
    case 5:
      return LoadConfig();
    case 6:
      if (value == 1) {
        m_bReportSize = true;
        return true;
      }
      // Returns the former state, so switching off succeeds only if reporting was on.
      if (value == 0) return m_bReportSize.exchange(false);
      return false;
    // The mode changes between reports; the connection is made outside the report lock.
    case 8:
      SetModes(1, -1);
      if (app) app->ConnectDual(value);
      return true;
    case 9:
      SetModes(-1, 1);
      if (app) app->ConnectDual(value);
      return true;
    case 10:
      // The modes go first, so the second pointer is let go while its connection is still open.
      SetModes(0, 0);
      if (app) app->DisconnectDual();
      return true;
    case 11: {
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      // A value below 1 brings back the half-width split of SplitX.
      m_nSplit = value;
      zlog::Out("mid = %d\n", value);
      return true;
    }
    default:
      return CZynBoardWorkBase::Command(number, value);
  }
}
