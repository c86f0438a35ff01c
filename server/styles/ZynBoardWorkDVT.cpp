/*
 * Turns reports of up to two contacts into presses and lifts of two pointers, T and S. Route picks
 * one handler by mode, and outside calibration and split mode the handler reduces the contact
 * states to touch or lift calls. A press tries the side keys first, then drops points off the
 * screen, then presses its pointer. Latches shared by SoftKey and ReleaseLatches keep a held key
 * from firing again.
 */
#include "ZynBoardWorkDVT.h"

#include "ConversionBase.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "ScreenSize.h"
#include "SidekeyProcess.h"
#include "StyleMakers.h"

const unsigned char CZynBoardWorkDVT::kStart[kReportLength] = {0x02, 0x01, 0x01};

namespace {

PointerPairRow DvtPairRow() {
  PointerPairRow row;
  row.split = PointerPairRow::kSplitByAssignment;
  row.deadBand = CZynBoardWorkDVT::kDeadBand;
  row.releaseAllRunsHandlers = true;
  return row;
}

}  // namespace

const PointerPairRow CZynBoardWorkDVT::kPairRow = DvtPairRow();

CZynBoardWorkDVT::CZynBoardWorkDVT(WorkEnvironment env)
    : CZynBoardWorkTwoPoint(std::move(env), "ZynBoardWorkDVT", kReportId, 1, kPairRow) {
  const ScreenSize size = screen::QuerySize();
  m_nScreenWidth = size.width;
  m_nScreenHeight = size.height;
}

// The work thread calls this class's overrides, so it must end before this part of the object is
// destroyed; the base destructor's own stop would come too late.
CZynBoardWorkDVT::~CZynBoardWorkDVT() { StopAndJoin(); }

bool CZynBoardWorkDVT::Init(CDeviceBase* device) {
  if (!CZynBoardWorkTwoPoint::Init(device)) return false;
  for (int i = 0; i < kStartAttempts; ++i)
    if (SendStart() >= kReportLength) return true;
  zlog::Message("%s: the board did not take its start command", m_StyleName.c_str());
  return false;
}

void CZynBoardWorkDVT::Route() {
  // Calibration wins over both two-user modes, and m_bDual wins if m_bDualSplit is set too.
  if (m_nOrientMode != kOrientNone) {
    OnOrientData();
  } else if (m_bDual) {
    OnDataAlt1();
  } else if (m_bDualSplit) {
    OnDataAlt2();
  } else {
    OnData();
  }
}

bool CZynBoardWorkDVT::OffScreen(int x, int y) const {
  return x < 0 || x > m_nScreenWidth || y < 0 || y > m_nScreenHeight;
}

// Returns true on a key even when its latch is already set, so a resting touch neither fires again
// nor draws.
bool CZynBoardWorkDVT::SoftKey(int x, int y, int pointer) {
  const int index = m_pSidekey ? m_pSidekey->HitTest(x, y) : -1;
  if (index < 0) return false;
  // In split mode keys 14 and on are the second user's, whoever touches them; otherwise every
  // key is the first user's.
  const int pen = m_bDualSplit && index >= kFirstSecondUserKey ? 2 : 1;
  if (!m_bDualSplit) zlog::Out("in base softkey:%d \n", index);
  int& latch = pen == 2 ? m_bPen2Latch : m_bPen1Latch;
  if (!latch) {
    m_pSidekey->FireKey(index, pen);
    latch = 1;
    // Remembers which pointer took the latch, so lifting the other one does not reopen it.
    m_nLatchOwner[pen - 1] = pointer;
  }
  return true;
}

void CZynBoardWorkDVT::ReleaseLatches(int pointer) {
  if (m_nLatchOwner[0] == pointer) m_bPen1Latch = 0;
  if (m_nLatchOwner[1] == pointer) m_bPen2Latch = 0;
}

void CZynBoardWorkDVT::OnType0() {
  // Keys are tested in raw units before ConvertRaw, so a key touch leaves the last screen point
  // unchanged.
  if (SoftKey(static_cast<int>(m_RawX), static_cast<int>(m_RawY), kPointerT)) return;
  ConvertRaw();
  if (OffScreen(m_ScreenX, m_ScreenY)) return;
  const bool measure = Measuring();
  PressT(measure);
  if (!measure) zlog::Out("t down x %d y %d\nOnPressT\n", m_ScreenX.load(), m_ScreenY.load());
}

void CZynBoardWorkDVT::OnType1() {
  ConvertS();
  if (SoftKey(static_cast<int>(m_RawSX), static_cast<int>(m_RawSY), kPointerS)) return;
  if (OffScreen(m_Pair.SX(), m_Pair.SY())) return;
  PressS();
}

void CZynBoardWorkDVT::OnData() {
  const Point& p1 = m_Pt[0];
  const Point& p2 = m_Pt[1];
  if (p1.status == kTouching && p2.status == kLifted) {
    TouchTAt(p1.x, p1.y);
  } else if (p1.status == kTouching && p2.status == kTouching) {
    // Two contacts steer one pointer from their midpoint: x 100 and 300 give 200. A second contact
    // alone counts as a lift.
    TouchTAt((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
  } else {
    OnType2();
  }
}

void CZynBoardWorkDVT::OnDataAlt1() {
  const Point& p1 = m_Pt[0];
  const Point& p2 = m_Pt[1];
  // A contact in any other state leaves its pointer as it was.
  if (p1.status == kLifted || p1.status == kTouching) {
    m_RawX = p1.x;
    m_RawY = p1.y;
    if (p1.status == kLifted) {
      OnType2();
    } else {
      OnType0();
    }
  }
  if (p2.status == kLifted || p2.status == kTouching) {
    m_RawSX = p2.x;
    m_RawSY = p2.y;
    if (p2.status == kLifted) {
      OnType3();
    } else {
      OnType1();
    }
  }
}

void CZynBoardWorkDVT::OnDataAlt2() { RouteSplit(); }

BOARD_WORK_MAKER(CZynBoardWorkDVT)
