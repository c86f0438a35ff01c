#include "ZynBoardWorkUI.h"

#include <cmath>
#include <cstring>
#include <thread>

#include "BoardApp.h"
#include "ConfigXML.h"
#include "ConversionBase.h"
#include "DeviceBase.h"
#include "Globals.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "ZynBoardWorkETPD.h"
#include "StyleMakers.h"

namespace {

constexpr unsigned char kReportId = 3;
constexpr unsigned char kInvalidMark = 0xA0;
constexpr unsigned char kTouching = 0x60;
constexpr int kBOffset = 0x4000;
constexpr int kAnswerWindowMs = 20;   // for "InBoardFrm" after "bard"
constexpr int kReadErrorPauseMs = 20;

struct CodeType {
  unsigned char code;
  int type;
};
// Byte 6; any other code goes to the key-code table, which is empty for this board.
const CodeType kCodeTypes[] = {{0x60, 0}, {0x61, 2}, {0x69, 4}, {0x65, 5}};

// A jump in b is believed when the signal is strong enough for its size.
struct JumpRule {
  int minStrength;
  double maxJump;  // exclusive
};
const JumpRule kJumpRules[] = {{32, 512}, {80, 1000}};
// Reports this close to the sensor are always believed; with speed first, a little further.
constexpr double kNearA = 2048;
constexpr double kSpeedFirstA = 2200;

// Smoothing weight of the new position: 0.4 at b = 0 down to 0.1 at |b| = 9500.
constexpr double kWeightAtZero = 0.4;
constexpr double kWeightDrop = 0.3;
constexpr double kWeightSpan = 9500;

}  // namespace

CZynBoardWorkUI::CZynBoardWorkUI(WorkEnvironment env) : CZynBoardWorkBase(std::move(env)) {
  m_StyleName = "ZynBoardWorkUI";
  m_nBufLen = 8;
  m_KeyMap.clear();
}

CZynBoardWorkUI::~CZynBoardWorkUI() { StopAndJoin(); }

bool CZynBoardWorkUI::Init(CDeviceBase* device) {
  {
    CConfigXML cfg;
    int speedFirst = 0;
    if (cfg.Open(m_Env.configPath.c_str()))
      cfg.GetInt(m_StyleName.c_str(), "Flag", "Is_SpeedFirst", speedFirst, 0);
    m_bSpeedFirst = speedFirst != 0;
  }
  if (!CZynBoardWorkBase::Init(device)) return false;
  return LoadPenSet();
}

bool CZynBoardWorkUI::LoadPenSet() {
  m_PenKeys.Load(m_Env.configPath, m_StyleName, m_pSidekey.get());
  return true;
}

int CZynBoardWorkUI::ReadData(unsigned char* buffer, int length) {
  const int n = m_pDev ? m_pDev->ReadRaw(buffer, length) : -1;
  // The loop reads again at once after a time-out (the read itself waited); a read that fails
  // at once (the board is going away) must not make it spin a core until the removal arrives.
  if (n < 0) Clock().PauseMs(kReadErrorPauseMs);
  return n;
}

bool CZynBoardWorkUI::CheckData() {
  return m_pBuf && m_nBufLen >= 8 && m_pBuf[0] == kReportId && m_pBuf[5] != kInvalidMark;
}

int CZynBoardWorkUI::GetDataType() {
  for (const CodeType& row : kCodeTypes)
    if (m_pBuf[6] == row.code) return row.type;
  return 10;
}

float CZynBoardWorkUI::NewPositionWeight(double b) {
  // Beyond the span the weight would fall below 0.1 and then turn negative, which throws the
  // pointer past the pen; it stays at the span's value instead.
  double spread = std::fabs(b) < kWeightSpan ? std::fabs(b) : kWeightSpan;
  return static_cast<float>(kWeightAtZero - kWeightDrop * spread / kWeightSpan);
}

void CZynBoardWorkUI::Rotate(double a, double b, double& x, double& y) {
  double r = std::sqrt(a * a + b * b);
  double theta = kRotation - std::atan(a != 0 ? b / a : (b < 0 ? -HUGE_VAL : b > 0 ? HUGE_VAL : 0));
  x = r * std::sin(theta);
  y = r * std::cos(theta);
}

bool CZynBoardWorkUI::Accept(bool speedFirst, double a, double bPrev, double b, int strength) {
  if (speedFirst && a < kSpeedFirstA) return true;
  double jump = std::fabs(bPrev - b);
  for (const JumpRule& rule : kJumpRules)
    if (strength >= rule.minStrength && jump < rule.maxJump) return true;
  return a < kNearA;
}

bool CZynBoardWorkUI::ParseData() {
  double a = m_pBuf[1] | (m_pBuf[2] << 8);
  double b = static_cast<double>(m_pBuf[3] | (m_pBuf[4] << 8)) - kBOffset;
  m_BPrev = m_B;
  m_A = a;
  m_B = b;
  if (!Accept(m_bSpeedFirst, a, m_BPrev, b, m_pBuf[7])) return false;
  Rotate(a, b, m_RawX, m_RawY);
  return true;
}

void CZynBoardWorkUI::OnType0() {
  ConvertRaw();
  int x = static_cast<int>(m_RawX);
  int y = static_cast<int>(m_RawY);
  if (m_nOrientMode == kOrientScreen || m_nOrientMode == kOrientSideKey) {
    if (m_pOrient && m_pOrient->Feed(x, y)) FinishOrientRun();
    return;
  }
  float w = NewPositionWeight(m_B);
  m_pMouse->SetWeights(w, 1.0f - w);
  if (SoftKey(x, y, 1)) return;
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseTouch);
  m_bPenDown = true;
}

void CZynBoardWorkUI::FinishOrientRun() {
  zlog::Out("....return true\n");
  BeginOrientFinish();
}

bool CZynBoardWorkUI::IsTouchReport() const { return m_pBuf[6] == kTouching; }

void CZynBoardWorkUI::OnType2() {
  if (m_pOrient) m_pOrient->ResetTouch();
  m_bPen1Latch = 0;
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bPenDown = false;
}

void CZynBoardWorkUI::LoopStep() {
  CZynBoardWorkBase::LoopStep();
  if (m_nKeyPending == kKeyNone) return;
  // The whiteboard application's answer window, waited out without the lock.
  Clock().PauseMs(kAnswerWindowMs);
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  FinishKey();
}

void CZynBoardWorkUI::FinishKey() {
  const int key = m_nKeyPending.exchange(kKeyNone);
  if (key == kKeyFront && !(g_bWhiteboardStarted && g_bInBoardFrame))
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseLeftClick);
  if (key == kKeyBack && m_pSidekey) m_pSidekey->RunAction("back");
}

void CZynBoardWorkUI::PressKey(int key) {
  m_bPen1Latch = 1;
  m_nKeyPending = key;
  // A running whiteboard application may claim the key ("InBoardFrm") within the answer window;
  // the loop finishes the key after it.
  if (g_bWhiteboardStarted) {
    if (IBoardApp* app = GetBoardApp()) app->SendToWhiteboard("bard", 4);
  } else {
    FinishKey();
  }
}

void CZynBoardWorkUI::OnType4() {
  if (m_bPen1Latch) return;
  g_bInBoardFrame = false;
  ConvertRaw();
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseMove);
  std::string front = FrontCode().substr(0, 4);
  if (IBoardApp* app = GetBoardApp()) app->SendToWhiteboard(front.data(), static_cast<int>(front.size()));
  PressKey(kKeyFront);
}

void CZynBoardWorkUI::OnType5() {
  if (m_bPen1Latch) return;
  g_bInBoardFrame = false;
  ConvertRaw();
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseMove);
  PressKey(kKeyBack);
}

void CZynBoardWorkUI::ReleaseAll() {
  if (!m_bPenDown) return;
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bPenDown = false;
}

bool CZynBoardWorkUI::Command(int number, int value) {
  switch (number) {
    case 4:
      return LoadPenSet();
    case 12:
      if (value == 0 || value == 1) m_bSpeedFirst = value == 1;
      return true;
    default:
      return CZynBoardWorkBase::Command(number, value);
  }
}

BOARD_WORK_MAKER(CZynBoardWorkUI)
