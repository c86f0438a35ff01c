// board-sim's script: one command per line on standard input, and the kinds of board it can plug.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimKind {
  const char* name;     // the script's KIND, and how the server reaches it: hid, serial or camera
  uint16_t vendorId;    // default ids; 0:0 when the kind has none and the script must give them
  uint16_t productId;
  const char* product;  // default USB product name
};

// The kinds board-sim knows; null for an unknown name.
const SimKind* FindSimKind(const std::string& name);

struct SimCommand {
  enum Type { kNone, kPlug, kUnplug, kReport, kRaw, kWhen, kForget, kWait, kQuit, kCamera, kInvalid };
  Type type = kNone;
  const SimKind* kind = nullptr;   // plug
  uint16_t vendorId = 0;           // plug: the board's ids
  uint16_t productId = 0;
  std::string product;             // plug: the USB product name
  uint8_t id0 = 0xE5, id1 = 0xA5;  // plug: the board's answer to the start command
  std::vector<uint8_t> bytes;      // report, raw; when: the start of the writes it answers
  std::vector<uint8_t> reply;      // when: what the board sends back
  bool replyRaw = false;           // when: the reply goes out as by raw, not as by report
  int milliseconds = 0;            // wait
  std::string camera;              // camera: what the camera shows, as the script said it
  std::string error;               // invalid: why
};

// Blank lines and lines starting with '#' give kNone.
SimCommand ParseSimCommand(const std::string& line);
