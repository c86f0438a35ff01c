#include "ZynBoardWorkDVT.h"

#include "ConversionBase.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "ScreenSize.h"
#include "SidekeyProcess.h"
#include "StyleMakers.h"

const unsigned char CZynBoardWorkDVT::kStart[kReportLength] = {0x02, 0x01, 0x01};

CZynBoardWorkDVT::CZynBoardWorkDVT(WorkEnvironment env)
    : CZynBoardWorkTwoPoint(std::move(env), "ZynBoardWorkDVT", kReportId, 1) {
  const ScreenSize size = screen::QuerySize();
  m_nScreenWidth = size.width;
  m_nScreenHeight = size.height;
}

CZynBoardWorkDVT::~CZynBoardWorkDVT() { StopAndJoin(); }

bool CZynBoardWorkDVT::Init(CDeviceBase* device) {
  if (!CZynBoardWorkTwoPoint::Init(device)) return false;
  for (int i = 0; i < kStartAttempts; ++i)
    if (SendStart() >= kReportLength) return true;
  zlog::Message("%s: the board did not take its start command", m_StyleName.c_str());
  return false;
}

void CZynBoardWorkDVT::Route() {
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
    m_nLatchOwner[pen - 1] = pointer;
  }
  return true;
}

void CZynBoardWorkDVT::ReleaseLatches(int pointer) {
  if (m_nLatchOwner[0] == pointer) m_bPen1Latch = 0;
  if (m_nLatchOwner[1] == pointer) m_bPen2Latch = 0;
}

void CZynBoardWorkDVT::TouchTOn(double x, double y) {
  m_RawX = x;
  m_RawY = y;
  OnType0();
}

void CZynBoardWorkDVT::TouchSOn(double x, double y) {
  m_RawSX = x;
  m_RawSY = y;
  OnType1();
}

void CZynBoardWorkDVT::OnType0() {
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
  if (OffScreen(m_ScreenSX, m_ScreenSY)) return;
  PressS();
}

void CZynBoardWorkDVT::OnData() {
  const Point& p1 = m_Pt[0];
  const Point& p2 = m_Pt[1];
  if (p1.status == kTouching && p2.status == kLifted) {
    TouchTOn(p1.x, p1.y);
  } else if (p1.status == kTouching && p2.status == kTouching) {
    TouchTOn((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
  } else {
    OnType2();
  }
}

void CZynBoardWorkDVT::OnDataAlt1() {
  const Point& p1 = m_Pt[0];
  const Point& p2 = m_Pt[1];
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

void CZynBoardWorkDVT::OnDataAlt2() {
  const int split = SplitX();
  const Point& p1 = m_Pt[0];
  const Point& p2 = m_Pt[1];
  const bool t1 = p1.status == kTouching, t2 = p2.status == kTouching;
  const int s1 = t1 ? m_pConv->Convert(p1.x, p1.y).x : 0;
  const int s2 = t2 ? m_pConv->Convert(p2.x, p2.y).x : 0;
  if (t1 && t2) {
    SplitBoth(split, s1, s2);
  } else if (t1 && p2.status == kLifted) {
    SplitOne(split, 0, s1);
  } else if (p1.status == kLifted && t2) {
    SplitOne(split, 1, s2);
  } else {
    OnType2();
    OnType3();
    ResetAssignments();
  }
}

void CZynBoardWorkDVT::SplitBoth(int split, int s1, int s2) {
  const Point& p1 = m_Pt[0];
  const Point& p2 = m_Pt[1];
  const int left = split - kDeadBand;
  int& a = m_nAssign[0];
  int& b = m_nAssign[1];
  const double midX = (p1.x + p2.x) * 0.5, midY = (p1.y + p2.y) * 0.5;
  if (s1 > split && s2 > split) {
    if (a == kToT || b == kToT) OnType2();
    TouchSOn(midX, midY);
    a = b = kToS;
  } else if (s1 < left && s2 < left) {
    if (a == kToS || b == kToS) OnType3();
    TouchTOn(midX, midY);
    a = b = kToT;
  } else if (s1 < left && s2 > split) {
    if (a == kToS) OnType3();
    if (b == kToT) OnType2();
    TouchTOn(p1.x, p1.y);
    TouchSOn(p2.x, p2.y);
    a = kToT;
    b = kToS;
  } else if (s1 > split && s2 < left) {
    if (a == kToT) OnType2();
    if (b == kToS) OnType3();
    TouchSOn(p1.x, p1.y);
    TouchTOn(p2.x, p2.y);
    a = kToS;
    b = kToT;
  }
  // Otherwise a touch lies in the dead band: nothing moves, the assignments stay.
}

void CZynBoardWorkDVT::SplitOne(int split, int point, int s) {
  const Point& p = m_Pt[point];
  int& mine = m_nAssign[point];
  int& other = m_nAssign[1 - point];
  if (s < split - kDeadBand) {
    OnType3();
    if (other == kToT) OnType2();
    TouchTOn(p.x, p.y);
    mine = kToT;
    other = kNone;
  } else if (s > split + kDeadBand) {
    OnType2();
    if (other == kToS) OnType3();
    TouchSOn(p.x, p.y);
    mine = kToS;
    other = kNone;
  }
}

BOARD_WORK_MAKER(CZynBoardWorkDVT)
