#include "ZynBoardWorkIRX.h"

#include "BoardApp.h"
#include "ConfigXML.h"
#include "ConversionBase.h"
#include "Log.h"
#include "SidekeyProcess.h"
#include "StyleMakers.h"

namespace {

// Pen-tray sensors (byte 1) and the tool each picks; the fourth is an eraser with bKeyPen.
struct TrayEvent {
  int status;
  const char* code;
  const char* keyPenCode;
};
const TrayEvent kTray[] = {
    {0x0A, "bpen", "bpen"},
    {0x0B, "rpen", "rpen"},
    {0x0C, "gpen", "gpen"},
    {0x0D, "lpen", "eare"},
};

}  // namespace

const unsigned char CZynBoardWorkIRX::kStart[kReportLength] = {0x06, 0x01, 0x01, 0x1F};

namespace {

PointerPairRow IrxPairRow() {
  PointerPairRow row;
  row.split = PointerPairRow::kSplitBySide;
  row.deadBand = CZynBoardWorkIRX::kDeadBand;
  row.bandForSecondAlone = false;
  row.secondOnLineKeepsOrder = false;
  row.releaseAllRunsHandlers = true;
  return row;
}

}  // namespace

const PointerPairRow CZynBoardWorkIRX::kPairRow = IrxPairRow();

CZynBoardWorkIRX::CZynBoardWorkIRX(WorkEnvironment env)
    : CZynBoardWorkTwoPoint(std::move(env), "ZynBoardWorkIRX", kReportId, 5, kPairRow) {}

CZynBoardWorkIRX::~CZynBoardWorkIRX() { StopAndJoin(); }

bool CZynBoardWorkIRX::Init(CDeviceBase* device) {
  if (!CZynBoardWorkTwoPoint::Init(device)) return false;
  ReadKeyPen();
  return true;
}

void CZynBoardWorkIRX::ReadKeyPen() {
  CConfigXML cfg;
  int keyPen = 0;
  if (cfg.Open(m_Env.configPath.c_str())) cfg.GetInt(m_StyleName.c_str(), "Flag", "bKeyPen", keyPen, 0);
  m_bKeyPen = keyPen;
}

const char* CZynBoardWorkIRX::TrayCode(int status, bool keyPen) {
  for (const TrayEvent& t : kTray)
    if (t.status == status) return keyPen ? t.keyPenCode : t.code;
  return nullptr;
}

bool CZynBoardWorkIRX::Command(int number, int value) {
  if (number != 3) return CZynBoardWorkTwoPoint::Command(number, value);
  // The side-key tool saved: the soft-key switch and the meaning of the fourth tray sensor.
  zlog::Out("before bKeyPen=%d\n", m_bKeyPen.load());
  if (m_pSidekey) m_pSidekey->ReloadEnable();
  ReadKeyPen();
  zlog::Out("bKeyPen=%d\n", m_bKeyPen.load());
  return true;
}

void CZynBoardWorkIRX::Route() {
  if (m_nOrientMode != kOrientNone) {
    OnOrientData();
    return;
  }
  if (const char* code = TrayCode(m_Pt[0].status, m_bKeyPen != 0)) {
    if (m_pSidekey) m_pSidekey->SendAction(code, true);
    return;
  }
  if (SoftKeys()) return;
  if (m_bDual) {
    OnDataAlt1();
  } else if (m_bDualSplit) {
    OnDataAlt2();
  } else {
    OnData();
  }
}

bool CZynBoardWorkIRX::SoftKeys() {
  if (!m_pSidekey) return false;
  int which = 0;
  int index = m_pSidekey->HitTest(m_Pt[0].x, m_Pt[0].y);
  if (index < 0) {
    which = 1;
    index = m_pSidekey->HitTest(m_Pt[1].x, m_Pt[1].y);
  }
  if (index < 0) return false;
  const int status = m_Pt[which].status;
  zlog::Out("index--%d  status--%d\n", index, status);
  const bool second = m_bDualSplit && index >= kFirstSecondUserKey;
  int& latch = second ? m_bPen2Latch : m_bPen1Latch;
  if (status == kLifted) {
    // The lift goes on to the pointers as well: a touch that slid onto a key and was lifted
    // there must not leave its button pressed.
    latch = 0;
    return false;
  }
  if (status == kTouching && !latch) {
    m_pSidekey->FireKey(index, second ? 2 : 1);
    latch = 1;
  }
  return true;
}

void CZynBoardWorkIRX::OnData() {
  const Point& p1 = m_Pt[0];
  const Point& p2 = m_Pt[1];
  // A status the frame does not define leaves the pointer as it is.
  if (p1.status != kTouching && p1.status != kLifted) return;
  if (p1.status == kTouching && p2.status != kTouching && p2.status != kLifted) return;
  if (p1.status == kLifted) {
    OnType2();
  } else if (p2.status == kLifted) {
    TouchTOn(p1);
  } else {
    m_RawX = (p1.x + p2.x) / 2;
    m_RawY = (p1.y + p2.y) / 2;
    OnType0();
  }
}

void CZynBoardWorkIRX::OnDataAlt1() {
  const int i1 = m_Pt[0].id, i2 = m_Pt[1].id;
  int t = 0;  // the point that pointer T takes
  const bool known = i1 == m_nIdT || i1 == m_nIdS || i2 == m_nIdT || i2 == m_nIdS;
  if (!known || (m_nIdT == 0 && m_nIdS == 0)) {
    t = 0;
  } else if (i1 == m_nIdS || i2 == m_nIdT) {
    t = 1;
  } else if (i1 != m_nIdT) {
    // Only S's touch is known: T's touch ended and a new one took its place.
    OnType2();
  }
  m_nIdT = m_Pt[t].id;
  m_nIdS = m_Pt[1 - t].id;
  if (m_Pt[0].status == kLifted && m_Pt[1].status == kLifted) m_nIdT = m_nIdS = 0;

  const Point& pt = m_Pt[t];
  if (pt.status == kTouching && pt.x != 0 && pt.y != 0) {
    TouchTOn(pt);
  } else if (pt.status == kLifted) {
    OnType2();
  }
  const Point& ps = m_Pt[1 - t];
  if (ps.status == kTouching && ps.x != 0 && ps.y != 0) {
    TouchSOn(ps);
  } else if (ps.status == kLifted) {
    OnType3();
  }
}

void CZynBoardWorkIRX::OnDataAlt2() { RouteSplit(); }

void CZynBoardWorkIRX::OnType0() {
  ConvertRaw();
  PressT(!m_bDual && !m_bDualSplit && Measuring());
}

void CZynBoardWorkIRX::OnType1() {
  ConvertS();
  PressS();
}

BOARD_WORK_MAKER(CZynBoardWorkIRX)
