/*
 * Decides which soft key a raw point hits and turns named presses into codes or requests for the
 * application. FireKey and RunAction lead to RunActionLocked, which arms a new action, runs an
 * earlier one first, or treats the press as the second of a double press; RunPending later
 * finishes what is still armed. That stage, the pen and the barrel codes live under m_Lock, the
 * key geometry under m_KeyLock. Methods ending in Locked, and StartPending, SecondPress and
 * DropPending, expect the caller to hold the lock, which is not recursive.
 */
#include "SidekeyProcess.h"

#include <cmath>
#include <climits>
#include <cstring>

#include "BoardApp.h"
#include "ConfigXML.h"
#include "Globals.h"
#include "InstallPaths.h"
#include "Log.h"
#include "StyleTable.h"

namespace {

// The order is part of the behaviour: FireKey uses the key index modulo 14 as the position here,
// and ActionName exposes the same numbers.
const char* const kActionNames[CSidekeyProcess::kActionCount] = {
    "anew", "save", "prev", "next", "mous", "bpen", "rpen",
    "lpen", "gpen", "eare", "cust", "cusp", "orient", "board"};

// Codes that belong to one user's pen: a pen-2 soft key sends them with the prefix.
const char* const kPenCodes[] = {"mous", "bpen", "rpen", "lpen", "gpen",
                                 "eare", "bped", "rped", "lped", "gped"};

// Pen-2 prefix: frame "#", link prefix "Zyn", separator "@", then "Stu".
const char kPen2Prefix[] = "#Zyn@Stu";

// The four pens: a double press sends the "...d" code instead.
struct PenDouble {
  const char* name;
  const char* doubleCode;
};
const PenDouble kPenDoubles[] = {
    {"bpen", "bped"}, {"rpen", "rped"}, {"lpen", "lped"}, {"gpen", "gped"}};

// Besides being sent, the two default codes select the path: a barrel button that still has its
// default answers at the press, any other code waits in the pending stage.
const char kDefaultFront[] = "elfc";
const char kDefaultBack[] = "elbc";
const char kFrontDouble[] = "elfd";
const char kBackDouble[] = "elbd";

// PostAction kinds of the application.
enum { kPostWhiteboard = 0, kPostOrient = 1, kPostSideKeyTimer = 3 };

bool IsPenCode(const std::string& code) {
  for (const char* c : kPenCodes)
    if (code == c) return true;
  return false;
}

const char* PenDoubleCode(const std::string& name) {
  for (const PenDouble& p : kPenDoubles)
    if (name == p.name) return p.doubleCode;
  return nullptr;
}

// Without an application the request is dropped. A timer request lost this way leaves the action
// armed, and the next press of another key runs it.
void Post(int kind) {
  if (IBoardApp* app = GetBoardApp()) app->PostAction(kind);
}

bool TimerRunning() {
  IBoardApp* app = GetBoardApp();
  return app && app->IsTimerRunning(kSideKeyTimerId);
}

void StopTimer() {
  if (IBoardApp* app = GetBoardApp()) app->StopTimer(kSideKeyTimerId);
}

// Learned positions are configuration data: keep the cast of a wild value defined.
int ToSize(double value) {
  // NaN and both infinities give 0, while a finite value beyond the range of int is clamped: 3e10
  // becomes INT_MAX.
  if (!std::isfinite(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// Soft keys start disabled and the key size starts at 0, so HitTest returns -1 until the
// configuration has been loaded.
CSidekeyProcess::CSidekeyProcess(bool hardwareKeys, const std::string& styleName)
    : m_StyleName(styleName), m_bHardwareKeys(hardwareKeys), m_ConfigPath(paths::ConfigFile()) {}

CSidekeyProcess::~CSidekeyProcess() = default;

const char* CSidekeyProcess::ActionName(int number) {
  return (number >= 0 && number < kActionCount) ? kActionNames[number] : nullptr;
}

void CSidekeyProcess::SetConfigPath(const std::string& path) { m_ConfigPath = path; }

// ---- configuration ----

bool CSidekeyProcess::ReadEnable(const CConfigXML& config) const {
  int enable = 0;
  config.GetInt(m_StyleName.c_str(), "Flag", "Enable_Soft_Sidekey", enable, 0);
  // A board with hardware side keys never uses soft keys.
  return !m_bHardwareKeys && enable != 0;
}

void CSidekeyProcess::Reload() {
  CConfigXML config;
  config.Open(m_ConfigPath.c_str());
  const char* section = m_StyleName.c_str();
  {
    std::lock_guard<std::mutex> lock(m_KeyLock);
    RealPair pairs[kKeyCount];
    // The array starts with the present positions, so an entry that GetRealPairs leaves untouched
    // is written back unchanged.
    for (int i = 0; i < kKeyCount; ++i) pairs[i] = {m_KeyPos[i].x, m_KeyPos[i].y};
    config.GetRealPairs(section, "HOTKEY", "key", kKeyCount, pairs);
    for (int i = 0; i < kKeyCount; ++i) m_KeyPos[i] = {pairs[i].x, pairs[i].y};

    int size = m_nKeySize;
    config.GetInt(section, "Constants", "SIDEKEY_POINT_SIZE", size, 0);
    m_nKeySize = size;
    // Replaces the size read just above, and needs the new positions already copied into m_KeyPos.
    // The lock is held here, so DeriveKeySize itself would deadlock.
    if (styles::SectionTraits(m_StyleName).deriveKeySize) DeriveKeySizeLocked();
  }
  // Set after the geometry, so on a first load HitTest does not see the keys enabled before their
  // positions are in place.
  m_bSoftKeyEnabled = ReadEnable(config);
  config.Close();
}

void CSidekeyProcess::ReloadEnable() {
  CConfigXML config;
  config.Open(m_ConfigPath.c_str());
  m_bSoftKeyEnabled = ReadEnable(config);
  config.Close();
}

void CSidekeyProcess::DeriveKeySize() {
  std::lock_guard<std::mutex> lock(m_KeyLock);
  DeriveKeySizeLocked();
}

void CSidekeyProcess::DeriveKeySizeLocked() {
  // Five spacings between neighbouring keys, three in the first column and two in the second.
  static const int kPairs[5][2] = {{0, 1}, {11, 12}, {5, 6}, {15, 16}, {26, 27}};
  double sum = 0;
  // The differences are signed: the size comes out positive only if y grows with the key index
  // overall, and a size of zero or less matches no point.
  for (const auto& p : kPairs) sum += m_KeyPos[p[1]].y - m_KeyPos[p[0]].y;
  // Five spacings divided by 9 give 5/9 of the average spacing. With keys 90 apart the sum is 450
  // and the size 50, so neighbouring zones overlap slightly and HitTest gives the shared strip to
  // the lower index.
  m_nKeySize = ToSize(sum / 9);
  zlog::Out("......SIDEKEY_POINT_SIZE=%d\n", m_nKeySize);
}

int CSidekeyProcess::HitTest(int x, int y) const {
  if (!m_bSoftKeyEnabled) return -1;
  std::lock_guard<std::mutex> lock(m_KeyLock);
  const double size = m_nKeySize;
  for (int i = 0; i < kKeyCount; ++i) {
    // Both comparisons are strict: with size 50 a key at 1000 takes 951 to 1049 on that axis, but
    // not 1050.
    if (size > std::fabs(m_KeyPos[i].x - x) && size > std::fabs(m_KeyPos[i].y - y)) return i;
  }
  return -1;
}

int CSidekeyProcess::KeySize() const {
  std::lock_guard<std::mutex> lock(m_KeyLock);
  return m_nKeySize;
}

void CSidekeyProcess::KeyPosition(int index, double& x, double& y) const {
  std::lock_guard<std::mutex> lock(m_KeyLock);
  // An index out of range leaves x and y as the caller set them.
  if (index < 0 || index >= kKeyCount) return;
  x = m_KeyPos[index].x;
  y = m_KeyPos[index].y;
}

// ---- actions ----

void CSidekeyProcess::FireKey(int index, int pen) {
  if (index < 0) {
    zlog::Trace("Sidekey", "FireKey: no key %d", index);
    return;
  }
  std::lock_guard<std::mutex> lock(m_Lock);
  // The pen stays set after this press, so later RunAction and SendAction calls use it too.
  m_nPen = pen;
  // The 28 keys share 14 actions: keys 0 and 14 both run "anew", 13 and 27 both "board".
  RunActionLocked(kActionNames[index % kActionCount]);
}

void CSidekeyProcess::RunAction(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_Lock);
  RunActionLocked(name);
}

// An action is pending while it is armed (its timer start is posted or the timer runs). Testing
// our own armed flag besides the timer makes a quick second press count even when the main
// thread has not started the timer yet, and keeps a late expiry from running an action twice.
void CSidekeyProcess::RunActionLocked(const std::string& name) {
  const bool active = m_bArmed || TimerRunning();
  // The pen must match as well: the same key pressed by pen 1 and then pen 2 counts as two single
  // presses.
  const bool samePress = m_bArmed && name == m_Pending && m_nPen == m_nPendingPen;
  if (samePress) {
    SecondPress(name);
    return;
  }
  if (active) {
    StopTimer();
    RunPendingLocked();  // the earlier key runs now
  }
  StartPending(name);
}

void CSidekeyProcess::StartPending(const std::string& name) {
  // The default barrel codes answer at the press; others wait for single or double.
  if (name == "front" && m_FrontCode == kDefaultFront)
    SendRaw(kDefaultFront, 4);
  else if (name == "back" && m_BackCode == kDefaultBack)
    SendRaw(kDefaultBack, 4);
  // The pen is stored with the action because another press may change m_nPen before this one
  // runs.
  m_Pending = name;
  m_nPendingPen = m_nPen;
  m_bArmed = true;
  Post(kPostSideKeyTimer);
}

void CSidekeyProcess::DropPending() {
  m_Pending.clear();
  m_bArmed = false;
}

void CSidekeyProcess::SecondPress(const std::string& name) {
  if (name == "front" && m_FrontCode == kDefaultFront) {
    // Disarmed before the timer is stopped: an expiry already waiting for the lock then finds
    // nothing to run.
    DropPending();
    SendRaw(kFrontDouble, 4);
    StopTimer();
    return;
  }
  if (name == "back") {
    if (m_BackCode == kDefaultBack) {
      DropPending();
      SendRaw(kBackDouble, 4);
      StopTimer();
    } else {
      // A changed back code has no double form, so it goes out twice. Dropping the pending action
      // keeps the expiry from sending it a third time and from right-clicking.
      StopTimer();
      SendActionLocked(m_BackCode, true, m_nPen);
      SendActionLocked(m_BackCode, true, m_nPen);
      DropPending();
    }
    Post(kPostWhiteboard);
    return;
  }
  if (const char* doubleCode = PenDoubleCode(name)) {
    DropPending();
    SendActionLocked(doubleCode, false, m_nPen);
    StopTimer();
    return;
  }
  // Every other key: the first press runs now and the second waits again.
  StopTimer();
  // Two quick presses of "next" send it once here and once at the expiry. A changed front code
  // takes this path too.
  RunPendingLocked();
  StartPending(name);
}

void CSidekeyProcess::RunPending() {
  std::lock_guard<std::mutex> lock(m_Lock);
  RunPendingLocked();
}

void CSidekeyProcess::RunPendingLocked() {
  if (!m_bArmed) return;
  // Cleared before anything is sent, so an action runs once however many callers get here.
  m_bArmed = false;
  // This is a reference into m_Pending, so the text must not be changed while the branches below
  // still compare it.
  const std::string& name = m_Pending;
  if (name.empty()) return;
  if (name == "orient") {
    Post(kPostOrient);
  } else if (name == "board") {
    Post(kPostWhiteboard);
  } else if (name == "front") {
    // The default code already went out in StartPending, so only a changed one is sent now.
    if (m_FrontCode != kDefaultFront) SendActionLocked(m_FrontCode, true, m_nPendingPen);
  } else if (name == "back") {
    // The callback runs with m_Lock held and must not call a public method of this object that
    // takes it.
    if (!g_bInBoardFrame && m_RightClick) m_RightClick();
    if (m_BackCode != kDefaultBack) SendActionLocked(m_BackCode, true, m_nPendingPen);
  } else {
    SendActionLocked(name, false, m_nPendingPen);
  }
}

void CSidekeyProcess::SendAction(const std::string& code, bool raw) {
  std::lock_guard<std::mutex> lock(m_Lock);
  SendActionLocked(code, raw, m_nPen);
}

void CSidekeyProcess::SendActionLocked(const std::string& code, bool raw, int pen) {
  char text[15] = {0};
  size_t length = 0;
  // The longest text is 12 characters, 8 of prefix and 4 of code, and fits the 15 bytes with a
  // terminating zero. Pen 2 pressing "bpen" twice sends "#Zyn@Stubped"; its "next" goes without
  // the prefix.
  if (!raw && pen == 2 && IsPenCode(code)) {
    memcpy(text, kPen2Prefix, sizeof kPen2Prefix - 1);
    length = sizeof kPen2Prefix - 1;
  }
  const size_t n = code.size() < 4 ? code.size() : 4;
  memcpy(text + length, code.data(), n);
  length += n;
  SendRaw(text, static_cast<int>(length));
}

void CSidekeyProcess::SendRaw(const char* text, int length) {
  if (IBoardApp* app = GetBoardApp()) app->SendToWhiteboard(text, length);
}

// ---- barrel codes and state ----

void CSidekeyProcess::SetFrontCode(const std::string& code) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_FrontCode = code;
}

void CSidekeyProcess::SetBackCode(const std::string& code) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_BackCode = code;
}

std::string CSidekeyProcess::FrontCode() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_FrontCode;
}

std::string CSidekeyProcess::BackCode() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_BackCode;
}

void CSidekeyProcess::SetRightClick(std::function<void()> click) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_RightClick = std::move(click);
}

// The text outlives the run, so a non-empty result does not mean that an action is still waiting.
std::string CSidekeyProcess::PendingAction() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Pending;
}

int CSidekeyProcess::Pen() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_nPen;
}
