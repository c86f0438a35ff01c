// Board reports through a style's work thread, stepped as the read loop steps it: check, parse,
// the handlers, with a recording pointer, the real side keys and calibration, and a recording
// application (local link, dual connection, timers).
//
// Input: style row, mode, mode argument, then a program of steps:
//   00xxxxxx  a report of xxxxxx bytes, as given (short and long reads included)
//   01xxxxxx  the same with the check byte made right, as a board sends it
//   10hxxxxx  a full report with header h (0xEE/0xAA; a touch frame: its identifier or another
//             frame's), the style's body bytes from the input, check byte right
//   11xxxxxx  an event from the main thread (kEvents)
// A new style is one row of kStyles.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "ConfigXML.h"
#include "FuzzSupport.h"
#include "Globals.h"
#include "ScreenSize.h"
#include "WorkFakes.h"
#include "ZynBoardWorkDVT.h"
#include "ZynBoardWorkET.h"
#include "ZynBoardWorkETPD.h"
#include "ZynBoardWorkIR.h"
#include "ZynBoardWorkIRX.h"
#include "ZynBoardWorkLT.h"
#include "ZynBoardWorkPS.h"
#include "ZynBoardWorkPSD.h"
#include "ZynBoardWorkUI.h"

namespace {

using fuzzsupport::Bytes;

// A clock that never sleeps and moves 10 ms per look, so long presses and double taps happen.
class StepClock : public CMouseCtrlClock {
 public:
  int64_t NowMs() override { return m_Now += 10; }
  void Pause(int) override {}

 private:
  int64_t m_Now = 1000000;
};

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

struct FuzzStyle {
  const char* name;
  std::function<std::unique_ptr<CZynBoardWorkBase>(WorkEnvironment)> make;
  int reportLength;
  unsigned char headers[2];        // the two report headers of the family
  void (*seal)(Report&);           // makes the check byte right
  int bodyLength;                  // bytes after the header that a full report takes from the input
  void (*prepare)(FakeDevice&) = nullptr;  // what the board says before the reports
};

template <class T>
std::unique_ptr<CZynBoardWorkBase> Make(WorkEnvironment env) {
  return std::make_unique<T>(std::move(env));
}

// The IR frame's handshake, with pauses that do not slow the fuzzer (a frame that comes back
// after a loss is set up again, and a silent one gives up soon).
std::unique_ptr<CZynBoardWorkBase> MakeIr(WorkEnvironment env) {
  auto ir = std::make_unique<CZynBoardWorkIR>(std::move(env));
  ir->SetHandshakeTiming({0, 0, 200});
  return ir;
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

const FuzzStyle kStyles[] = {
    {"ET", Make<CZynBoardWorkET>, 8, {0xEE, 0xAA}, SealXor8, 6},
    {"ETPD", Make<CZynBoardWorkETPD>, 8, {0xEE, 0xAA}, SealXor8, 6},
    {"PS", Make<CZynBoardWorkPS>, 8, {0xEE, 0xAA}, SealXor8, 6},
    {"PSD", Make<CZynBoardWorkPSD>, 8, {0xAA, 0xEE}, SealXor8, 6},
    {"IR", MakeIr, 16, {0x00, 0xEE}, SealXor16, 14, IrHandshake},
    // Both points of the two-point frames: status, identifier, x, y, width, height.
    {"IRX", Make<CZynBoardWorkIRX>, 64, {5, 1}, SealNone, 20},
    {"DVT", Make<CZynBoardWorkDVT>, 64, {1, 5}, SealNone, 20},
    // HID input reports: the report identifier where the others have a header, no check byte.
    {"UI", Make<CZynBoardWorkUI>, 8, {3, 3}, SealNone, 6},
    {"LT", Make<CZynBoardWorkLT>, 24, {0x00, 0x00}, SealLt, 22},
};
const int kStyleCount = sizeof kStyles / sizeof kStyles[0];

enum Mode { kNormal, kCalibration, kDual, kSplit };


void Event(CZynBoardWorkBase& work, FakeDevice& device, int which, int arg) {
  switch (which % 8) {
    case 0: work.OnWorkTimer(); break;        // the 100 ms work timer
    case 1: work.RunSideKeyPending(); break;  // the side-key timer
    case 2: work.Command(0, 0); break;        // calibration ended by the tool
    case 3: work.Command(4, 0); break;        // pen-tray settings changed
    case 4: work.Command(10, 0); break;       // dual mode ended
    case 5: work.Command(3, 0); break;        // soft keys switched
    case 6: work.ReloadConversion(); break;   // calibration saved
    default:  // a silent read: the board sent nothing in time
      device.Push({});
      work.ReadOnce();
      (void)arg;
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietProcess();
  screen::SetSizeSource([] { return ScreenSize{1920, 1080}; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const FuzzStyle& style = kStyles[in.Byte() % kStyleCount];
  const uint8_t modeByte = in.Byte();
  const uint8_t arg = in.Byte();
  const Mode mode = static_cast<Mode>(modeByte & 3);
  const bool hardwareKeys = modeByte & 4;
  const bool sideKeyRun = modeByte & 8;
  const bool softKeys = modeByte & 16;

  // Every input starts from the shipped configuration.
  const std::string config = fuzzsupport::PrivateDir() + "/config.xml";
  if (!fuzzsupport::WriteFile(config, fuzzsupport::DefaultConfigText())) abort();
  if (softKeys) {
    CConfigXML cfg;
    if (cfg.Open(config.c_str())) {
      std::string section = std::string("ZynBoardWork") + style.name;
      cfg.SetInt(section.c_str(), "Flag", "Enable_Soft_Sidekey", 1);
      cfg.Save();
    }
  }
  g_bWhiteboardStarted = false;  // true would make the pen-tray keys wait for the application
  g_bInBoardFrame = false;

  FakeApp app;
  StepClock clock;
  std::vector<std::string> pointer;
  std::mutex pointerLock;
  WorkEnvironment env;
  env.configPath = config;
  env.makeMouse = [&](const std::string& name) {
    auto mouse = std::make_unique<RecordingMouse>(name, &pointer, &pointerLock);
    mouse->SetClock(&clock);
    return mouse;
  };
  auto* device = new FakeDevice(hardwareKeys);
  std::unique_ptr<CZynBoardWorkBase> work = style.make(env);
  if (style.prepare) style.prepare(*device);
  if (!work->Init(device)) return 0;

  switch (mode) {
    case kCalibration: work->Command(sideKeyRun ? 2 : 1, arg % 40); break;
    case kDual: work->Command(8, 1024 + arg); break;
    case kSplit:
      work->Command(9, 1024 + arg);
      work->Command(11, arg * 8);  // the split position from "WorkRect"; 0 leaves it unset
      break;
    case kNormal: break;
  }

  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    const int n = op & 0x3F;
    Report r;
    switch (op >> 6) {
      case 0:
      case 1: {
        std::string bytes = in.Take(n);
        r.assign(bytes.begin(), bytes.end());
        if (op >> 6 == 1) style.seal(r);
        break;
      }
      case 2: {
        r.assign(static_cast<size_t>(style.reportLength), 0);
        r[0] = style.headers[(op >> 5) & 1];
        std::string body = in.Take(static_cast<size_t>(style.bodyLength));
        for (size_t i = 0; i < body.size() && i + 1 < r.size(); ++i) r[i + 1] = body[i];
        style.seal(r);
        break;
      }
      default:
        Event(*work, *device, n, in.Byte());
        continue;
    }
    if (r.empty()) r.push_back(0);  // an empty entry would read as silence
    device->Push(r);
    work->ReadOnce();
  }
  work.reset();  // the destructor path of an unplug
  return 0;
}
