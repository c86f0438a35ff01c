// udev rules that give the user of the active desktop session the boards of a catalogue:
// "uaccess" on the node the driver opens (hidraw, ttyUSB or video4linux), and ModemManager kept
// away from serial boards. The package's rule is generated from the shipped catalogue with this.
#pragma once

#include <string>
#include <vector>

#include "BoardEntry.h"

// The rules file text for the entries not switched off, one rule line per board, in order.
std::string UdevRules(const std::vector<BoardEntry>& entries);
