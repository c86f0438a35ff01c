/*
 * Turns 8-byte pen reports into pointer, side-key and barrel-button actions. A report is typed by
 * its status and header bytes, its coordinates are decoded into m_RawX and m_RawY, and the handler
 * for the type converts them and drives the first pointer or, in the two-user modes, the second. A
 * barrel button can take two steps: its handler leaves it in m_nKeyPending, and LoopStep finishes
 * it once the whiteboard application has had time to answer. Latches keep a held key or button
 * from firing on every report.
 */
#include "ZynBoardWorkETPD.h"

#include <cstring>

#include "BoardApp.h"
#include "ConfigXML.h"
#include "ConversionBase.h"
#include "Globals.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "PenKeyCodes.h"
#include "SidekeyProcess.h"
#include "StyleMakers.h"

namespace {

struct KeyCode {
  const char* action;
  unsigned char first;
  unsigned char second;
};

// Two code ranges of the frame keys, both mapping to the fourteen actions.
const KeyCode kKeyCodes[] = {
    {"anew", 0xFA, 0xDA}, {"save", 0xFB, 0xDB}, {"prev", 0xFC, 0xDC},  {"next", 0xFD, 0xDD},
    {"mous", 0xFE, 0xDE}, {"bpen", 0xFF, 0xDF}, {"rpen", 0xF2, 0xD2},  {"lpen", 0xF3, 0xD3},
    {"gpen", 0xF4, 0xD4}, {"eare", 0xF5, 0xD5}, {"cust", 0xF6, 0xD6},  {"cusp", 0xF7, 0xD7},
    {"orient", 0xF8, 0xD8}, {"board", 0xF9, 0xD9},
};

const char* const kPenTrayCodes[] = {"anew", "save", "prev", "next", "moue", "pend",
                                     "earh", "pend", "pend", "pend", "pend"};
const int kPenTrayCount = sizeof kPenTrayCodes / sizeof kPenTrayCodes[0];

constexpr int kAnswerWindowMs = 20;  // for "InBoardFrm" after "bard"

struct StatusType {
  unsigned char status;
  unsigned char header;  // 0: any
  int type;
};

const StatusType kEtpdTypes[] = {{0x81, 0xEE, 0}, {0x81, 0xAA, 1}, {0x83, 0xEE, 2},
                                 {0x83, 0xAA, 3}, {0x85, 0, 4},    {0x87, 0, 5}};

}  // namespace

const char* CZynBoardWorkETPD::PenTrayCode(int index) {
  return index >= 0 && index < kPenTrayCount ? kPenTrayCodes[index] : nullptr;
}

CZynBoardWorkETPD::CZynBoardWorkETPD(WorkEnvironment env) : CZynBoardWorkBase(std::move(env)) {
  m_StyleName = "ZynBoardWorkETPD";
  m_nBufLen = 8;
  m_KeyMap.clear();
  // Both codes of a row get the same action: 0xFA and 0xDA each mean "anew".
  for (const KeyCode& k : kKeyCodes) {
    m_KeyMap[k.first] = k.action;
    m_KeyMap[k.second] = k.action;
  }
}

CZynBoardWorkETPD::~CZynBoardWorkETPD() {
  // Must come first: once this body ends, the loop's virtual calls would no longer reach this
  // class's overrides, and its members would be gone.
  StopAndJoin();
  if (IBoardApp* app = GetBoardApp()) app->DisconnectDual();
}

bool CZynBoardWorkETPD::Init(CDeviceBase* device) {
  if (!CZynBoardWorkBase::Init(device)) return false;
  // LoadPenSet takes this lock again on the same thread, which works only because the mutex is
  // recursive.
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return LoadPenSet();
}

int CZynBoardWorkETPD::GetDataType() {
  // Status 0x81 needs a matching header (0xEE gives type 0, 0xAA type 1, another one 10), while
  // 0x85 and 0x87 match under any header.
  for (const StatusType& row : kEtpdTypes)
    if (m_pBuf[2] == row.status && (row.header == 0 || m_pBuf[0] == row.header)) return row.type;
  return 10;
}

bool CZynBoardWorkETPD::ParseData() {
  // Seven bits per byte, with both axes reversed: bytes 0x20 and 0x00 give 32 * 128 = 4096, so the
  // result is 16384 - 4096 = 12288. The range is 1 to 16384.
  m_RawX = 16384 - ((m_pBuf[3] & 0x7F) * 128 + (m_pBuf[4] & 0x7F));
  m_RawY = 16384 - ((m_pBuf[5] & 0x7F) * 128 + (m_pBuf[6] & 0x7F));
  return true;
}

bool CZynBoardWorkETPD::LoadPenSet() {
  // Read without the report lock (a main-thread caller must not hold up the reports while the
  // configuration loads); applied under it.
  std::string front, back;
  CPenKeyCodes::Read(m_Env.configPath, m_StyleName, 0, front, back);
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  // The two codes are replaced as a pair; an empty front code keeps both earlier ones, whatever
  // was read for the back.
  if (!front.empty()) {
    m_FrontCode = front;
    m_BackCode = back;
  }
  // Nothing usable loaded yet (no readable configuration when the board arrived, or settings
  // outside the table): the buttons keep their default actions rather than send nothing.
  if (m_FrontCode.empty() || m_BackCode.empty()) {
    // One empty code is enough to put both buttons back to their defaults.
    zlog::Message("%s: no pen-button settings; using the default actions", m_StyleName.c_str());
    m_FrontCode = "elfc";
    m_BackCode = "elbc";
  }
  zlog::Out("front:%s back:%s\n", m_FrontCode.c_str(), m_BackCode.c_str());
  if (m_pSidekey) {
    m_pSidekey->SetFrontCode(m_FrontCode);
    m_pSidekey->SetBackCode(m_BackCode);
  }
  return true;
}

void CZynBoardWorkETPD::OnType0() {
  int x = static_cast<int>(m_RawX);
  int y = static_cast<int>(m_RawY);
  // While an orientation run is on, touches feed only that run: no key fires and the pointer stays
  // still.
  if (m_nOrientMode == kOrientScreen || m_nOrientMode == kOrientSideKey) {
    if (m_pOrient && m_pOrient->Feed(x, y)) FinishOrientRun();
    return;
  }
  // Keys are tested in raw coordinates, so the test needs no conversion, and a touch on a key
  // leaves the screen position as it was.
  if (SoftKey(x, y, 1)) return;
  ConvertRaw();
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseTouch);
  m_bPen1Down = true;
}

void CZynBoardWorkETPD::FinishOrientRun() {
  zlog::Out("....return true\n");
  BeginOrientFinish();
}

// 0x51 is the touch status in the ET subclass's table, 0x81 the one in this file's table.
bool CZynBoardWorkETPD::IsTouchReport() const { return m_pBuf[2] == 0x51 || m_pBuf[2] == 0x81; }

void CZynBoardWorkETPD::OnType1() {
  // Outside the two-user modes the second pen simply drives the first pointer.
  if (!m_bDual && !m_bDualSplit) {
    OnType0();
    return;
  }
  ConvertRaw();
  if (SoftKey(static_cast<int>(m_RawX), static_cast<int>(m_RawY), 2)) return;
  m_pMouse->MouseActionDual(m_ScreenX, m_ScreenY, kMouseTouch);
  m_bPen2Down = true;
}

void CZynBoardWorkETPD::OnType2() {
  if (m_pOrient) m_pOrient->ResetTouch();
  m_bPen1Latch = 0;
  // The release goes out at the last converted position, not at the one in this report.
  m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bPen1Down = false;
  // 0x61 is the ET subclass's lift status: after the release the pointer still moves to where the
  // pen left.
  if (m_pBuf[2] == 0x61 && m_nOrientMode == kOrientNone) {
    ConvertRaw();
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseMove);
  }
}

void CZynBoardWorkETPD::OnType3() {
  if (!m_bDual && !m_bDualSplit) {
    OnType2();
    return;
  }
  m_bPen2Latch = 0;
  // Unlike OnType2, this converts first, so the second pointer is released at the position in the
  // lift report.
  ConvertRaw();
  m_pMouse->MouseActionDual(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bPen2Down = false;
}

void CZynBoardWorkETPD::OnType4() {
  // The latch is shared with the side keys and cleared by OnType2, so a button held over several
  // reports acts once.
  if (m_pBuf[0] != 0xEE || m_bPen1Latch) return;
  // Cleared before the question is sent, so that an earlier answer cannot claim this press.
  g_bInBoardFrame = false;
  // FinishKey may click later at this position.
  ConvertRaw();
  if (m_pSidekey) m_pSidekey->RunAction("front");
  m_bPen1Latch = 1;
  AskWhiteboard(kKeyFront);
}

void CZynBoardWorkETPD::OnType5() {
  if (m_pBuf[0] != 0xEE || m_bPen1Latch) return;
  g_bInBoardFrame = false;
  m_bPen1Latch = 1;
  AskWhiteboard(kKeyBack);
}

void CZynBoardWorkETPD::AskWhiteboard(int key) {
  // Set before either path, because FinishKey takes the key from here.
  m_nKeyPending = key;
  if (!g_bWhiteboardStarted) {
    FinishKey();
    return;
  }
  // The answer ("InBoardFrm") comes on the main thread; LoopStep finishes the key after it.
  if (IBoardApp* app = GetBoardApp()) app->SendToWhiteboard("bard", 4);
}

void CZynBoardWorkETPD::LoopStep() {
  CZynBoardWorkBase::LoopStep();
  if (m_nKeyPending == kKeyNone) return;
  // Waits without the lock, so that other threads can take it during the pause.
  AwaitAnswer();
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  FinishKey();
}

void CZynBoardWorkETPD::AwaitAnswer() {
  Clock().PauseMs(kAnswerWindowMs);
}

void CZynBoardWorkETPD::FinishKey() {
  // Taking and clearing in one step means that a key already finished by AskWhiteboard is not run
  // again by LoopStep.
  const int key = m_nKeyPending.exchange(kKeyNone);
  if (key == kKeyFront && !(g_bWhiteboardStarted && g_bInBoardFrame))
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseLeftClick);
  if (key == kKeyBack && m_pSidekey) m_pSidekey->RunAction("back");
}

// True means the touch lies on a key and must not reach the pointer, even if nothing fired because
// of a latch or the wrong pen.
bool CZynBoardWorkETPD::SoftKey(int x, int y, int pen) {
  int index = m_pSidekey ? m_pSidekey->HitTest(x, y) : -1;
  if (index < 0) return false;
  if (m_bDual) {
    // In dual mode keys from 14 up answer only to pen 2 and the lower ones only to pen 1: pen 1 on
    // key 14 is swallowed without an action.
    if (index >= 14) {
      if (pen == 2 && !m_bPen2Latch) {
        m_pSidekey->FireKey(index, 2);
        m_bPen2Latch = 1;
      }
      return true;
    }
    if (pen != 1) return true;
  }
  if (!m_bPen1Latch) {
    m_pSidekey->FireKey(index, 1);
    m_bPen1Latch = 1;
  }
  return true;
}

void CZynBoardWorkETPD::ReleaseAll() {
  // The flags limit this to pointers that are really down, so a second call sends nothing.
  if (m_bPen1Down) {
    m_pMouse->MouseAction(m_ScreenX, m_ScreenY, kMouseRelease);
    m_bPen1Down = false;
  }
  if (m_bPen2Down) {
    m_pMouse->MouseActionDual(m_ScreenX, m_ScreenY, kMouseRelease);
    m_bPen2Down = false;
  }
}

bool CZynBoardWorkETPD::Command(int number, int value) {
  IBoardApp* app = GetBoardApp();
  switch (number) {
    // No lock here: LoadPenSet reads the configuration first and locks only to apply it.
    case 4:
      return LoadPenSet();
    case 8: {
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      m_bDual = true;
      zlog::Out("type == START_DUAL\n");
      if (app) app->ConnectDual(value);
      return true;
    }
    case 9: {
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      // Either flag sends the second pen to its own pointer; only m_bDual also divides the keys
      // between the pens.
      m_bDualSplit = true;
      if (app) app->ConnectDual(value);
      return true;
    }
    case 10: {
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      // The second user's pointer is released in the application before its connection closes.
      if (m_bPen2Down) m_pMouse->MouseActionDual(m_ScreenX, m_ScreenY, kMouseRelease);
      m_bPen2Down = false;
      // A key still latched by the second pen would otherwise stay dead at the start of the next
      // two-user session.
      m_bPen2Latch = 0;
      if (app) app->DisconnectDual();
      m_bDual = false;
      m_bDualSplit = false;
      return true;
    }
    default:
      return CZynBoardWorkBase::Command(number, value);
  }
}

BOARD_WORK_MAKER(CZynBoardWorkETPD)
