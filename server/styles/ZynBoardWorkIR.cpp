/*
 * Sets up a touch frame by a handshake, then turns its reports into filtered pointer actions. Init
 * loads the settings and runs the handshake; later requests for one only set m_bHandshakeDue, and
 * LoopStep runs it in place of a normal step. ParseData leaves the raw position and touch size for
 * OnType0, which chooses by status byte between the full touch path, the bounce filter and a plain
 * touch. The lift handler ends the touch and rearms what happens once per touch: the side key, and
 * the size report or tool choice.
 */
#include "ZynBoardWorkIR.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BoardApp.h"
#include "ConfigXML.h"
#include "DeviceBase.h"
#include "IrHandshake.h"
#include "IrReport.h"
#include "Log.h"
#include "MouseCtrlBase.h"
#include "OrientProcess.h"
#include "SidekeyProcess.h"
#include "StyleMakers.h"

using namespace irreport;

namespace {

constexpr int kPollPauseMs = 1;
constexpr int kWakePauseMs = 100;
// Pauses are cut into slices so that a stop request is not held up.
constexpr int kPauseSliceMs = 50;
// Touch sizes are scaled by this before they meet the pen and eraser thresholds.
constexpr int kSizeScale = 5;
// App requests (PostAction).
constexpr int kStartWhiteboard = 0;
constexpr int kDoNotTouchNotice = 4;

std::string Hex(const unsigned char* bytes, int n) {
  std::string out;
  char cell[4];
  for (int i = 0; i < n; ++i) {
    // The cell holds exactly two digits, a space and the terminator: 0x0A becomes "0A ".
    snprintf(cell, sizeof cell, "%02X ", bytes[i]);
    out += cell;
  }
  return out;
}

}  // namespace

std::atomic<int> CZynBoardWorkIR::s_nB2Count{0};

CZynBoardWorkIR::CZynBoardWorkIR(WorkEnvironment env) : CZynBoardWorkBase(std::move(env)) {
  m_StyleName = "ZynBoardWorkIR";
  m_nBufLen = kLength;
  m_KeyMap.clear();
}

// The loop has to end while this class's overrides and members still exist.
CZynBoardWorkIR::~CZynBoardWorkIR() { StopAndJoin(); }

bool CZynBoardWorkIR::Init(CDeviceBase* device) {
  if (!CZynBoardWorkBase::Init(device)) return false;
  if (!LoadConfig()) return false;
  return DataHeadCheck();
}

// Takes no report lock; the three settings are atomic because touch handling can read them while a
// command reloads them.
bool CZynBoardWorkIR::LoadConfig() {
  CConfigXML cfg;
  if (cfg.Open(m_Env.configPath.c_str())) {
    struct Key {
      const char* attr;
      std::atomic<int>* member;
    } keys[] = {{"VALUE1_T", &m_nValue1}, {"VALUE2_T", &m_nValue2}, {"GESTURE_T", &m_bGesture}};
    for (const Key& k : keys) {
      // GetInt fills a plain int, so each atomic is copied out and stored back.
      int value = k.member->load();
      cfg.GetInt(m_StyleName.c_str(), "DriverSet", k.attr, value, 0);
      k.member->store(value);
    }
  }
  // Sent even when the configuration did not open, using the values already held. Only a gesture
  // setting of exactly 1 switches it on, and a failed write does not fail the load.
  WriteCommand(CommandPacket(m_bGesture == 1 ? kCmdGestureOn : kCmdGestureOff));
  zlog::Out("VALUE1=%d VALUE2=%d m_bGesture=%d\n", m_nValue1.load(), m_nValue2.load(), m_bGesture.load());
  return true;
}

// A partial write counts as a failure, and the whole packet is sent again.
bool CZynBoardWorkIR::WriteCommand(const std::vector<unsigned char>& packet, int tries) {
  for (int i = 0; i < tries; ++i)
    if (WriteData(packet.data(), kLength) == kLength) return true;
  return false;
}

int CZynBoardWorkIR::ReadFrame(unsigned char* buffer) {
  // After a short read the rest of the buffer is zero instead of bytes from the previous frame.
  memset(buffer, 0, kLength);
  return ReadData(buffer, kLength);
}

// Returns early on a stop request, at most about one slice late. A pause of 120 ms is cut into
// roughly 50, 50 and 20.
void CZynBoardWorkIR::Pause(int ms) {
  const int64_t end = Clock().NowMs() + ms;
  while (!TestDestroy()) {
    const int64_t left = end - Clock().NowMs();
    if (left <= 0) return;
    Clock().PauseMs(static_cast<int>(std::min<int64_t>(left, kPauseSliceMs)));
  }
}

void CZynBoardWorkIR::Notice() {
  if (IBoardApp* app = GetBoardApp()) app->PostAction(kDoNotTouchNotice);
}

bool CZynBoardWorkIR::DataHeadCheck() {
  // The limit also covers the notice pause: with the default 8000 and 1000 ms, about 7000 remain
  // for the conversation. The settling pause at the end is not counted.
  const int64_t deadline = Clock().NowMs() + m_Timing.limitMs;
  Notice();
  Pause(m_Timing.noticeMs);
  unsigned char reply[kLength];
  // What the frame sent before it was asked is stale.
  while (ReadFrame(reply) == kLength && Clock().NowMs() < deadline && !TestDestroy()) {
  }
  // Only a frame connected over HID gets the wake-up command, and it needs time before the first
  // poll.
  if (m_pDev && m_pDev->Kind() == kConnHid) {
    if (!WriteCommand(CommandPacket(kCmdWake))) {
      zlog::Error("%s: the touch frame does not take the wake-up command", m_StyleName.c_str());
      return false;
    }
    Pause(kWakePauseMs);
  }
  CIrHandshake talk;
  bool finished = false;
  while (!finished) {
    if (TestDestroy()) return false;
    if (Clock().NowMs() >= deadline) {
      zlog::Error("%s: the touch frame did not finish its start-up handshake within %d ms "
                  "(model code %d); giving up until it is plugged in again",
                  m_StyleName.c_str(), m_Timing.limitMs, talk.Model());
      return false;
    }
    Clock().PauseMs(kPollPauseMs);
    if (talk.Polling()) {
      const std::vector<unsigned char> poll = CommandPacket(kCmdStart);
      if (WriteData(poll.data(), kLength) != kLength) break;
    }
    const int n = ReadFrame(reply);
    zlog::Out("%s\n", Hex(reply, kLength).c_str());
    // No data is not an error: the conversation object counts it and decides whether an extra
    // pause is due.
    if (n == 0) {
      if (talk.EmptyRead()) {
        zlog::Out("ggggggggg...\n");
        Clock().PauseMs(kPollPauseMs);
      }
      continue;
    }
    if (n != kLength) {
      // The flag tells the two bad reads apart: false for a wrong length, true for a full frame
      // that fails its check.
      talk.BadRead(false);
      continue;
    }
    const bool ok = CheckOk(reply);
    zlog::Out("DataHeadCheck():....%d\n", ok ? 1 : 0);
    if (!ok) {
      talk.BadRead(true);
      continue;
    }
    switch (talk.Reply(reply)) {
      case CIrHandshake::kWriteAck: {
        const std::vector<unsigned char> ack = CommandPacket(kCmdAck);
        // The conversation learns of the acknowledgement only if it went out whole.
        if (WriteData(ack.data(), kLength) == kLength) talk.AckWritten();
        break;
      }
      case CIrHandshake::kWriteParams: {
        const std::vector<unsigned char> params = talk.Packet();
        WriteData(params.data(), kLength);
        zlog::Out("model %d: parameters %u %u\n", talk.Model(), params[3], params[4]);
        break;
      }
      case CIrHandshake::kFinish:
        // The break below leaves only the switch; this flag is what ends the loop.
        finished = true;
        break;
      case CIrHandshake::kNothing:
        break;
    }
  }
  // A handshake repeated by command 13 does not go through LoadConfig, so gesture mode has to be
  // switched on again here.
  if (m_bGesture == 1) WriteCommand(CommandPacket(kCmdGestureOn));
  Pause(m_Timing.settleMs);
  Notice();
  return !TestDestroy();
}

// The buffer is tested before CheckOk reads it.
bool CZynBoardWorkIR::CheckData() { return m_pBuf && m_nBufLen >= kLength && CheckOk(m_pBuf); }

int CZynBoardWorkIR::GetDataType() { return TypeOf(m_pBuf); }

bool CZynBoardWorkIR::ParseData() {
  const Decoded d = Decode(m_pBuf);
  m_RawX = d.rawX;
  m_RawY = d.rawY;
  m_nTouchSize = d.size;
  return true;
}

int CZynBoardWorkIR::SendStart() {
  const std::vector<unsigned char> start = CommandPacket(kCmdStart);
  return WriteData(start.data(), kLength);
}

void CZynBoardWorkIR::LoopStep() {
  // The request is cleared before the handshake starts, so one that arrives meanwhile is kept for
  // the next step. A failed handshake is not repeated by itself.
  if (m_bHandshakeDue.exchange(false)) {
    if (!DataHeadCheck()) zlog::Message("%s: the touch frame is not set up again", m_StyleName.c_str());
    return;
  }
  CZynBoardWorkBase::LoopStep();
}

void CZynBoardWorkIR::OnReconnect() { Command(13, 0); }

void CZynBoardWorkIR::OnType0() {
  const int x = static_cast<int>(m_RawX);
  const int y = static_cast<int>(m_RawY);
  if (m_nOrientMode == kOrientScreen || m_nOrientMode == kOrientSideKey) {
    // Only a full touch status feeds the orientation run; other statuses are dropped while it
    // lasts.
    if (m_pBuf[2] == kTouch && m_pOrient && m_pOrient->Feed(x, y)) {
      zlog::Out("....return true\n");
      BeginOrientFinish();
    }
    m_bFirstTouch = false;
    return;
  }
  ConvertRaw();
  // Only kTouch is tested against the side keys and measured; the other statuses go at most to the
  // pointer.
  switch (m_pBuf[2]) {
    case kTouch:
      TouchSteps();
      m_bB2Drop = false;
      break;
    case kTouchBounce:
      OnBounce();
      break;
    default:
      Touch();
      m_bB2Drop = false;
      break;
  }
  m_bFirstTouch = false;
}

// With the counter at 0, the first report raises it to 1 and is dropped, the second raises it to
// 2, sets m_bB2Drop and touches, and the third clears the counter and touches.
void CZynBoardWorkIR::OnBounce() {
  // A lone 0xB2 is the frame bouncing: it counts only once another follows.
  if (m_bB2Drop) {
    s_nB2Count = 0;
    Touch();
    return;
  }
  if (++s_nB2Count <= 1) return;
  m_bB2Drop = true;
  Touch();
}

void CZynBoardWorkIR::TouchSteps() {
  // A touch on a key ends here: it is not measured, classified or passed to the pointer.
  if (SoftKey(static_cast<int>(m_RawX), static_cast<int>(m_RawY), 1)) return;
  if (m_Measure.On()) {
    int average = 0;
    // Feed returns true when an average is ready; until then nothing is sent to the client. While
    // measuring is on, the first touch is not classified.
    if (m_Measure.Feed(m_nTouchSize, average)) {
      if (IBoardApp* app = GetBoardApp()) app->NotifyClient(std::to_string(average));
    }
  } else if (m_bFirstTouch) {
    FirstTouch();
  }
  Touch();
}

void CZynBoardWorkIR::FirstTouch() {
  // Size reporting replaces the tool choice, so a setup tool can sample touches without switching
  // the tool.
  if (m_bReportSize) {
    if (IBoardApp* app = GetBoardApp()) app->NotifyClient(std::to_string(m_nTouchSize));
    return;
  }
  if (m_bGesture != 0) Classify();
}

void CZynBoardWorkIR::Classify() {
  IBoardApp* app = GetBoardApp();
  if (!app) return;
  // With thresholds 50 and 100, size 10 scales to 50 and picks "pend", 20 scales to 100 and picks
  // "moue", and 21 scales to 105 and picks "earh". Both limits belong to the smaller class.
  const int s = kSizeScale * m_nTouchSize;
  if (s <= m_nValue1) {
    app->SendToWhiteboard("pend", 4);
  } else if (s > m_nValue2) {
    app->PostAction(kStartWhiteboard);
    app->SendToWhiteboard("earh", 4);
  } else {
    app->SendToWhiteboard("moue", 4);
  }
}

void CZynBoardWorkIR::Touch() {
  m_pMouse->MouseActionFiltered(m_ScreenX, m_ScreenY, kMouseTouch);
  // Lets ReleaseAll know that a button is held.
  m_bDown = true;
}

void CZynBoardWorkIR::OnType2() {
  if (m_pOrient) m_pOrient->ResetTouch();
  m_bPen1Latch = 0;
  // Released at the last converted position; the coordinates of the lift report are not used.
  m_pMouse->MouseActionFiltered(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bDown = false;
  m_bB2Drop = false;
  m_bFirstTouch = true;
  m_Measure.TouchLifted();
}

void CZynBoardWorkIR::ReleaseAll() {
  // Without a held button there is nothing to undo, so repeated calls do no harm.
  if (!m_bDown) return;
  m_pMouse->MouseActionFiltered(m_ScreenX, m_ScreenY, kMouseRelease);
  m_bDown = false;
}

bool CZynBoardWorkIR::IsTouchReport() const { return m_pBuf[2] == kTouch; }

bool CZynBoardWorkIR::Command(int number, int value) {
  switch (number) {
    case 5:
      return LoadConfig();
    case 6: {
      // Other values are refused and leave the setting as it was.
      if (value != 0 && value != 1) return false;
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      m_bReportSize = value == 1;
      return true;
    }
    case 7: {
      // The touch handlers feed the same m_Measure, so it changes only under the lock.
      std::lock_guard<std::recursive_mutex> lock(m_Lock);
      return m_Measure.Set(value);
    }
    case 13:
      // Not here: the caller may be the main thread, and the handshake reads and pauses.
      m_bHandshakeDue = true;
      return true;
    default:
      return CZynBoardWorkBase::Command(number, value);
  }
}

BOARD_WORK_MAKER(CZynBoardWorkIR)
