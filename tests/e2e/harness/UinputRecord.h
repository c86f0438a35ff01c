// The event stream that board-server's simulated uinput (BOARD_UINPUT_TWIN) records, read back as
// a desktop would take it: frames closed by SYN_REPORT become pointer events (a motion to the
// frame's position, then its button changes), with what went wrong on the way.
#pragma once

#include <string>
#include <vector>

#include "PointerLog.h"
#include "XPointer.h"

struct UinputRecord {
  std::vector<PointerEvent> events;  // positions in pixels of the device's axes
  PointerState state;                // after the last closed frame (mask: Button1Mask, ...)
  std::vector<std::string> devices;  // the "create ..." lines, in order
  int destroyed = 0;
  // Refused calls, events outside a device's life, a device destroyed in the middle of a frame.
  std::vector<std::string> problems;
  int openFrameEvents = 0;  // events after the last SYN_REPORT (a frame still being written)
};

UinputRecord ReadUinputRecord(const std::string& text);
