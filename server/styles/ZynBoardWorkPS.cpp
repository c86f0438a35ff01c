/*
 * Turns the reports of a single pen into pointer actions, soft keys and calibration points.
 * ParseData leaves the raw position in m_RawX and m_RawY, which OnType0 converts and presses at
 * and OnType2 releases from. Both keep m_bPenDown current, so that ReleaseAll acts only on a
 * pointer still held.
 */
#include "ZynBoardWorkPS.h"

#include <cstdio>

#include "BoardApp.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "PsReport.h"
#include "SidekeyProcess.h"
#include "StyleMakers.h"

CZynBoardWorkPS::CZynBoardWorkPS(WorkEnvironment env) : CZynBoardWorkBase(std::move(env)) {
  m_StyleName = "ZynBoardWorkPS";
  m_nBufLen = psreport::kLength;
  m_KeyMap.clear();
  for (const psreport::KeyCode& k : psreport::kKeyCodes) m_KeyMap[k.first] = k.action;
}

// The loop must end here, while m_Size and this class's overrides still exist.
CZynBoardWorkPS::~CZynBoardWorkPS() { StopAndJoin(); }

bool CZynBoardWorkPS::Init(CDeviceBase* device) {
  if (!CZynBoardWorkBase::Init(device)) return false;
  return LoadConfig();
}

bool CZynBoardWorkPS::LoadConfig() {
  m_Size.Load(m_Env.configPath, m_StyleName);
  return true;
}

int CZynBoardWorkPS::GetDataType() { return psreport::TypeOf(m_pBuf, psreport::kPsTypes); }

bool CZynBoardWorkPS::ParseData() {
  psreport::Position(m_pBuf, m_RawX, m_RawY);
  return true;
}

void CZynBoardWorkPS::OnType0() {
  int x = static_cast<int>(m_RawX);
  int y = static_cast<int>(m_RawY);
  if (m_nOrientMode == kOrientScreen || m_nOrientMode == kOrientSideKey) {
    // Calibration takes the raw position and moves no pointer.
    if (m_pOrient && m_pOrient->Feed(x, y)) FinishOrientRun();
    return;
  }
  // The key test comes first, so a touch on a soft key never presses the pointer.
  if (SoftKey(x, y, 1)) return;
  ConvertRaw();
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseTouch);
  m_bPenDown = true;
}

void CZynBoardWorkPS::FinishOrientRun() {
  zlog::Out("....return true\n");
  BeginOrientFinish();
}

bool CZynBoardWorkPS::IsTouchReport() const { return m_pBuf[2] == psreport::kContact; }

void CZynBoardWorkPS::OnType2() {
  if (m_pOrient) m_pOrient->ResetTouch();
  m_bPen1Latch = 0;
  // No conversion here: the release lands at the last converted contact position.
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bPenDown = false;
}

void CZynBoardWorkPS::OnType6() {
  if (m_nOrientMode != kOrientNone) return;
  int value = m_pBuf[4];
  IBoardApp* app = GetBoardApp();
  if (!app) return;
  // While reporting is on, the client gets the number and nothing is classified.
  if (m_Size.Reporting()) {
    char text[16];
    snprintf(text, sizeof text, "%i", value);
    app->NotifyClient(text);
    return;
  }
  const char* code = m_Size.Classify(value);
  if (!code) return;
  if (CPenContactSize::IsEraser(code)) app->PostAction(0);
  app->SendToWhiteboard(code, 4);
}

void CZynBoardWorkPS::ReleaseAll() {
  // A second call finds the flag cleared and sends no further release.
  if (!m_bPenDown) return;
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bPenDown = false;
}

bool CZynBoardWorkPS::Command(int number, int value) {
  switch (number) {
    case 5:
      return LoadConfig();
    case 6:
      return m_Size.SetReporting(value);
    default:
      return CZynBoardWorkBase::Command(number, value);
  }
}

BOARD_WORK_MAKER(CZynBoardWorkPS)
