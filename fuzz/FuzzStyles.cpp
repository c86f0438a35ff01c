// Board reports through a style's work thread, stepped as the read loop steps it: check, parse,
// the handlers, with a recording pointer, the real side keys and calibration, and a recording
// application (local link, dual connection, timers).
//
// Input: style row, mode byte (bits 0-1 normal, calibration, dual, split; bit 2 hardware keys;
// bit 3 soft-key learning instead of calibration; bit 4 soft keys on; bit 5 the whiteboard
// application running, so pen-tray keys wait for its answer; bit 6 it claims them, answering
// during the work thread's next pause; bit 7 contact sizes classified, "GESTURE_T" on), mode
// argument, then a program of steps:
//   00xxxxxx  a report of xxxxxx bytes, as given (short and long reads included)
//   01xxxxxx  the same with the check byte made right, as a board sends it
//   10hxxxxx  a full report with header h (0xEE/0xAA; a touch frame: its identifier or another
//             frame's), the style's body bytes from the input, check byte right
//   11xxxxxx  an event from the main thread (Event)
// A new style is its row in the style table and one encoder row of kEncoders.
//
// State persists across inputs, as on a board that stays plugged in: one work thread per style
// and set-up (mode, soft keys on or off, hardware keys or not, contact sizes) is made from the shipped
// configuration at its first input and kept, with its configuration file, in its mode; an event
// that ends the mode has the next input enter it again. The records are cleared per input.
// Making a work thread per input reads and writes its configuration a dozen times, which held
// the target to about a hundred inputs a second. The configuration is the shipped file cut to
// what a style reads ("Global" and its own section): a calibration start, a reload or a pen-tray
// change still reads it, as on a board, but parses some 16 nodes instead of 150. What persists is what a long-running board
// carries: a held pointer, latches, tracks, a calibration run under way or saved. An input may
// unplug its board (a rare event); the next input plugs a fresh one, so the destruction path is
// fuzzed too. A crash that a saved input does not reproduce on its own needs the inputs before
// it: rerun the campaign's corpus in order (-runs=0 over the folder).
//
// Time is virtual (SteppedClock): pauses return at once and move it on, and each reading moves it
// 10 ms, so that long presses, lift time-outs, answer windows, the end of a calibration run and
// the camera's silence rule all happen within an input, without sleeping or yielding.
//
// At exit the target prints, per style, the inputs it ran and the reports its read loop handled
// (lines "fuzz-count: ..."), so a campaign shows that every style's report handling was reached.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ConfigXML.h"
#include "FuzzSupport.h"
#include "Globals.h"
#include "ScreenSize.h"
#include "StyleMakers.h"
#include "StyleTable.h"
#include "VirtualClock.h"
#include "WorkFakes.h"
#include "ZynBoardWorkIR.h"

namespace {

using fuzzsupport::Bytes;

using Report = std::vector<unsigned char>;

// The check byte of the pen families: XOR of the bytes before it.
void SealXor8(Report& r) {
  if (r.size() < 8) return;
  r[7] = 0;
  for (int i = 0; i < 7; ++i) r[7] ^= r[i];
}

// The IR frame's: XOR of bytes 0..14.
void SealXor16(Report& r) {
  if (r.size() < 16) return;
  r[15] = 0;
  for (int i = 0; i < 15; ++i) r[15] ^= r[i];
}

// Reports without a check byte (touch frames, HID input reports).
void SealNone(Report&) {}
// The camera board's 24-byte report (six host-order 32-bit fields), built from its first eight
// bytes so that short programs reach every status and positions over the whole picture and past it.
void SealLt(Report& r) {
  if (r.size() != 24) return;
  static const int32_t kStatus[8] = {0, 1, 1, 1, 2, 8, 9, 1};
  const int32_t v[6] = {(r[1] | r[2] << 8) % 3600 - 200, r[3] * 10, kStatus[r[4] & 7],
                        r[5] * 13,                       r[6] * 10, kStatus[r[7] & 7]};
  memcpy(r.data(), v, sizeof v);
}

// How a family's reports are made from the input; the rest of what the target needs to know of a
// style (its name, section, maker and report length) is the style table's row.
struct FamilyEncoder {
  int code;                        // the style row
  unsigned char headers[2];        // the two report headers of the family
  void (*seal)(Report&);           // makes the check byte right
  int bodyLength;                  // bytes after the header that a full report takes from the input
  void (*prepare)(FakeDevice&) = nullptr;        // what the board says before the reports
  void (*tune)(CZynBoardWorkBase&) = nullptr;    // set-up of the work thread for fuzzing
};

// The IR frame's handshake, with pauses that do not slow the fuzzer (a frame that comes back
// after a loss is set up again, and a silent one gives up soon).
void FastIrHandshake(CZynBoardWorkBase& work) {
  if (auto* ir = dynamic_cast<CZynBoardWorkIR*>(&work)) ir->SetHandshakeTiming({0, 0, 200});
}

Report IrReply(std::initializer_list<unsigned char> from2) {
  Report r(16, 0);
  std::copy(from2.begin(), from2.end(), r.begin() + 2);
  SealXor16(r);
  return r;
}

// A model-11 frame: nothing stale (the drain ends at once), asks to be acknowledged, names its
// model, asks for its parameters, is set up.
void IrHandshake(FakeDevice& device) {
  device.Push({});
  for (const Report& r : {IrReply({0xF8, 0x35}), IrReply({0xD0, 0x5B, 11}), IrReply({0xD0, 0x57}), IrReply({0xCF})})
    device.Push(r);
}

// In the order of the corpus's first byte.
const FamilyEncoder kEncoders[] = {
    {0, {0xEE, 0xAA}, SealXor8, 6},    // ET
    {20, {0xEE, 0xAA}, SealXor8, 6},   // ETPD
    {2, {0xEE, 0xAA}, SealXor8, 6},    // PS
    {4, {0xAA, 0xEE}, SealXor8, 6},    // PSD
    {7, {0x00, 0xEE}, SealXor16, 14, IrHandshake, FastIrHandshake},
    // Both points of the two-point frames: status, identifier, x, y, width, height.
    {10, {5, 1}, SealNone, 20},        // IRX
    {17, {1, 5}, SealNone, 20},        // DVT
    // HID input reports: the report identifier where the others have a header, no check byte.
    {13, {3, 3}, SealNone, 6},         // UI
    {14, {0x00, 0x00}, SealLt, 22},    // LT
};
const int kStyleCount = sizeof kEncoders / sizeof kEncoders[0];

// A style as the target plays it: its row and its family's encoder.
struct FuzzStyle {
  const styles::StyleRow& row;
  const FamilyEncoder& encoder;
  const char* name() const { return row.label; }
};
FuzzStyle StyleAt(int index) { return {*styles::Row(kEncoders[index].code), kEncoders[index]}; }

// An encoder whose row has no class, or a body that does not fit the row's report, is a broken
// description: stop before fuzzing anything with it.
void CheckEncoders() {
  for (const FamilyEncoder& e : kEncoders) {
    const styles::StyleRow* row = styles::Row(e.code);
    if (!row || !styles::Maker(e.code) || e.bodyLength + 1 > row->reportLength) {
      fprintf(stderr, "fuzz_styles: the encoder of code %d does not fit its style row\n", e.code);
      abort();
    }
  }
}

enum Mode { kNormal, kCalibration, kDual, kSplit, kKeyLearning, kModeCount };
const char* const kModeNames[kModeCount] = {"normal", "calibration", "dual", "split",
                                            "soft-key learning"};

// What each style ran: inputs by mode, inputs with soft keys on, with the whiteboard application
// running, reports read.
struct StyleCount {
  long inputs[kModeCount] = {};
  long softKeys = 0;
  long whiteboard = 0;
  long sizes = 0;
  long reports = 0;
};
StyleCount g_Counts[kStyleCount];

void PrintCounts() {
  for (int i = 0; i < kStyleCount; ++i) {
    const StyleCount& c = g_Counts[i];
    fprintf(stderr, "fuzz-count: %-4s reports %ld, inputs: ", StyleAt(i).name(), c.reports);
    for (int m = 0; m < kModeCount; ++m) fprintf(stderr, "%s %ld, ", kModeNames[m], c.inputs[m]);
    fprintf(stderr, "soft keys on %ld, whiteboard running %ld, contact sizes %ld\n", c.softKeys,
            c.whiteboard, c.sizes);
  }
}


// The whiteboard application's claim of a pen-tray key ("InBoardFrm") is set by the main thread
// while the work thread waits in its answer window; here it comes at the next pause.
bool g_ClaimKeys = false;

// CVirtualClock with a pause that only moves the time on. Its own pause also yields the
// processor, for tests whose work thread runs beside the test; here the work thread is stepped
// by this one, so there is nobody to make way for, and on a busy machine each yield gave the
// processor to another program, some ten times an input.
class SteppedClock : public CVirtualClock {
 public:
  using CVirtualClock::CVirtualClock;
  void Pause(int micros) override {
    if (g_ClaimKeys) g_bInBoardFrame = true;
    if (micros > 0) Advance(micros);
  }
};

FakeApp* g_App = nullptr;  // the application of every board, for the life of the process

// A board plugged in for good: one per style and set-up, kept from input to input.
struct Board {
  std::string config;
  FakeDevice* device = nullptr;  // owned by the work thread
  std::vector<std::string> pointer;
  std::mutex pointerLock;
  std::unique_ptr<CZynBoardWorkBase> work;
  bool modeLeft = true;  // an event may have ended the board's mode
  bool runStarted = false;  // the calibration start was taken (a count off the grids is not)

  bool Plug(const FuzzStyle& style, bool softKeys, bool hardwareKeys, bool sizes) {
    config = fuzzsupport::PrivateDir() + "/config-" + style.name() + (softKeys ? "-soft" : "") +
             (hardwareKeys ? "-keys" : "") + (sizes ? "-sizes" : "") + ".xml";
    static std::string texts[kStyleCount];  // a board of each style is plugged 20 times
    std::string& text = texts[&style.encoder - kEncoders];
    if (text.empty()) text = fuzzsupport::ConfigTextFor(style.row.section);
    if (!fuzzsupport::WriteFile(config, text)) abort();
    if (softKeys || sizes) {
      CConfigXML cfg;
      if (cfg.Open(config.c_str())) {
        if (softKeys) cfg.SetInt(style.row.section, "Flag", "Enable_Soft_Sidekey", 1);
        if (sizes) cfg.SetInt(style.row.section, "DriverSet", "GESTURE_T", 1);
        cfg.Save();
      }
    }
    WorkEnvironment env;
    env.configPath = config;
    env.clock = std::make_shared<SteppedClock>(10 * 1000);
    env.makeMouse = [this](const std::string& name) {
      return std::make_unique<RecordingMouse>(name, &pointer, &pointerLock);
    };
    device = new FakeDevice(hardwareKeys);
    work = styles::Maker(style.row.code)(env);
    if (style.encoder.tune) style.encoder.tune(*work);
    if (style.encoder.prepare) style.encoder.prepare(*device);
    if (work->Init(device)) return true;
    work.reset();
    return false;
  }
  // The unplug: the work thread's destruction releases what it holds.
  void Unplug() {
    work.reset();
    device = nullptr;
    modeLeft = true;
  }
  // Into `mode` with the commands the whiteboard application and the tools send, unless the
  // board is in it still (calibration start and the modes' ends read the configuration).
  void EnterMode(Mode mode, int arg) {
    // A finished run starts again; a refused one is not asked again.
    const bool runOver = runStarted && work->OrientMode() == 0;
    if (!modeLeft && !runOver) return;
    work->Command(10, 0);
    work->Command(0, 0);
    runStarted = false;
    switch (mode) {
      case kCalibration: runStarted = work->Command(1, arg % 40); break;
      case kKeyLearning: runStarted = work->Command(2, arg % 40); break;
      case kDual: work->Command(8, 1024 + arg); break;
      case kSplit:
        work->Command(9, 1024 + arg);
        work->Command(11, arg * 8);  // the split position from "WorkRect"; 0 leaves it unset
        break;
      default: break;
    }
    modeLeft = false;
  }
  // The records of the pointer, the application and the board.
  void Clear() {
    g_App->Clear();
    {
      std::lock_guard<std::mutex> lock(pointerLock);
      pointer.clear();
    }
    std::lock_guard<std::mutex> lock(device->mutex);
    device->reads.clear();
    device->writes.clear();
  }
};

// Per style, mode, soft keys on or off, hardware keys or not, contact sizes classified or not.
Board g_Boards[kStyleCount][kModeCount][2][2][2];

// An event from the main thread; false for an unplug. The events that load the configuration
// (60 to 62), end a mode (which the next input enters again) or unplug the board (63 followed by
// the byte 0x55) cost as much as tens of inputs: one of them per input (`costly`), the later
// ones are silent reads.
bool Event(Board& board, int which, Bytes& in, bool& costly) {
  CZynBoardWorkBase& work = *board.work;
  const bool dear = which >= 60 || which % 5 == 2 || which % 5 == 3;
  if (dear && costly) which = 4;
  if (dear) costly = true;
  switch (which) {
    case 60: work.Command(4, 0); return true;       // pen-tray settings changed
    case 61: work.Command(3, 0); return true;       // soft keys switched
    case 62: work.ReloadConversion(); return true;  // calibration saved
    case 63:
      if (in.Byte() == 0x55) return false;
      break;
    default: break;
  }
  switch (which % 5) {
    case 0: work.OnWorkTimer(); break;        // the 100 ms work timer
    case 1: work.RunSideKeyPending(); break;  // the side-key timer
    case 2:                                   // calibration ended by the tool
      work.Command(0, 0);
      board.modeLeft = true;
      break;
    case 3:  // the two-user modes ended
      work.Command(10, 0);
      board.modeLeft = true;
      break;
    default:  // a silent read: the board sent nothing in time
      board.device->Push({});
      work.ReadOnce();
      break;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietProcess();
  screen::SetSizeSource([] { return ScreenSize{1920, 1080}; });
  CheckEncoders();
  atexit(PrintCounts);
  g_App = new FakeApp;  // the application for every board, for the life of the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const int styleIndex = in.Byte() % kStyleCount;
  StyleCount& count = g_Counts[styleIndex];
  const uint8_t modeByte = in.Byte();
  const uint8_t arg = in.Byte();
  Mode mode = static_cast<Mode>(modeByte & 3);
  const bool hardwareKeys = modeByte & 4;
  if (mode == kCalibration && (modeByte & 8)) mode = kKeyLearning;
  const bool softKeys = modeByte & 16;
  const bool sizes = modeByte & 128;

  Board& board = g_Boards[styleIndex][mode][softKeys][hardwareKeys][sizes];
  if (!board.work && !board.Plug(StyleAt(styleIndex), softKeys, hardwareKeys, sizes)) return 0;
  board.Clear();
  g_bWhiteboardStarted = (modeByte & 32) != 0;
  g_ClaimKeys = (modeByte & 64) != 0;
  g_bInBoardFrame = false;
  board.EnterMode(mode, arg);
  ++count.inputs[mode];
  if (softKeys) ++count.softKeys;
  if (g_bWhiteboardStarted) ++count.whiteboard;
  if (sizes) ++count.sizes;

  bool costly = false;
  for (int step = 0; step < 64 && !in.Empty() && board.work; ++step) {
    const FuzzStyle style = StyleAt(styleIndex);
    const FamilyEncoder& encoder = style.encoder;
    const uint8_t op = in.Byte();
    const int n = op & 0x3F;
    Report r;
    switch (op >> 6) {
      case 0:
      case 1:
        r.resize(static_cast<size_t>(n));
        r.resize(in.TakeInto(r.data(), r.size()));
        if (op >> 6 == 1) encoder.seal(r);
        break;
      case 2:
        r.assign(static_cast<size_t>(style.row.reportLength), 0);
        r[0] = encoder.headers[(op >> 5) & 1];
        in.TakeInto(r.data() + 1, static_cast<size_t>(encoder.bodyLength));
        encoder.seal(r);
        break;
      default:
        if (!Event(board, n, in, costly)) board.Unplug();
        continue;
    }
    if (r.empty()) r.push_back(0);  // an empty entry would read as silence
    board.device->Push(std::move(r));
    board.work->ReadOnce();
    ++count.reports;
  }
  // What the input added to the records goes before it ends: libFuzzer takes an input that
  // leaves more allocations than it freed for a leak and scans the whole heap for it.
  if (board.work) board.Clear();
  return 0;
}
