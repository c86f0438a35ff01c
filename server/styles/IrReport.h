// The IR touch frame's wire format: 16-byte reports and commands with an XOR check byte, the
// frame parameters chosen from its model code, and the decoding of a touch's shadow edges into a
// position in 1/256 frame units and a touch size.
#pragma once

#include <cstdint>
#include <vector>

namespace irreport {

constexpr int kLength = 16;

// Report codes (byte 2).
enum Code : uint8_t {
  kTouchFirst = 0xB0,
  kTouch = 0xB1,       // the one code that feeds soft keys, touch sizes and calibration
  kTouchBounce = 0xB2, // subject to the debounce
  kTouchLast = 0xBF,
  kLifted = 0xAA,
  kStatus = 0xF8,      // handshake: byte 3 says which
  kReset = 0xC0,       // handshake: the frame forgot the acknowledgement
  kDone = 0xCF,        // handshake: the frame is set up
  kModel = 0xD0,       // handshake: byte 3 says which
};
// Byte 3 of the handshake replies.
constexpr uint8_t kStatusAskAck = 0x35;
constexpr uint8_t kStatusReady = 0x3B;
constexpr uint8_t kModelCode = 0x5B;
constexpr uint8_t kModelAskParams = 0x57;

// Command codes (byte 2 of a command).
enum Command : uint8_t {
  kCmdStart = 0xF0,      // start reporting; also the handshake's poll
  kCmdWake = 0x40,       // before the handshake of a HID frame
  kCmdAck = 0xEB,
  kCmdGestureOn = 0xAB,
  kCmdGestureOff = 0xAC,
  kCmdParams = 0xF5,     // p1 in byte 3, p2 in byte 4
};

// Report types for the read loop.
constexpr int kTypeTouch = 0;
constexpr int kTypeLift = 2;
constexpr int kTypeOther = 10;

// XOR of bytes 0..14.
uint8_t CheckByte(const uint8_t* bytes);
bool CheckOk(const uint8_t* report);

// EE CC code p1 p2 00 ... check.
std::vector<uint8_t> CommandPacket(uint8_t code, uint8_t p1 = 0, uint8_t p2 = 0);

int TypeOf(const uint8_t* report);

struct Params {
  uint8_t p1 = 0;
  uint8_t p2 = 0;
};

// The parameters for a frame of this model that asked with bytes b4 and b5 of its 0xD0/0x57
// reply. `packet` holds what the last 0xF5 carried (or anything, when none went out) and comes
// back with the choice. False when nothing is to be sent: no row settled it and no 0xF5 went out
// before (`sentBefore`).
bool ChooseParams(int model, int b4, int b5, bool sentBefore, Params& packet);

struct Decoded {
  double rawX = 0;  // 1/256 frame units
  double rawY = 0;
  int size = 0;     // length of the shadow's diagonal, frame units
};

// The position from the shadow's edges and their weights; the touch size from its extent.
Decoded Decode(const uint8_t* report);

}  // namespace irreport
