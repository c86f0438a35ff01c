// board-sim's script: one command per line on standard input, and the kinds of board it can plug.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimKind {
  const char* name;  // the script's KIND
  const char* link;  // "hid" or "serial": how the server reaches it
  uint16_t vendorId;
  uint16_t productId;
  const char* product;  // the USB product name
};

// The kinds board-sim knows; null for an unknown name.
const SimKind* FindSimKind(const std::string& name);

struct SimCommand {
  enum Type { kNone, kPlug, kUnplug, kReport, kWait, kQuit, kInvalid };
  Type type = kNone;
  const SimKind* kind = nullptr;   // plug
  uint8_t id0 = 0xE5, id1 = 0xA5;  // plug: the board's answer to the start command
  std::vector<uint8_t> bytes;      // report
  int milliseconds = 0;            // wait
  std::string error;               // invalid: why
};

// Blank lines and lines starting with '#' give kNone.
SimCommand ParseSimCommand(const std::string& line);
