// One <board> element of a board catalogue, checked and turned into a supported-device record.
#pragma once

#include <string>

#include "DeviceRecord.h"

namespace tinyxml2 {
class XMLElement;
}

struct BoardEntry {
  DeviceRecord record;   // ids, connection kind, baud rate, style code, camera product name
  std::string name;      // free text for people
  bool disabled = false; // disabled="1": the board is switched off
  std::string source;    // the file it came from ("built-in" for the shipped catalogue)
  int line = 0;          // its line in that file

  // "1314:1001"
  std::string Ids() const;
};

// Reads one <board> element. False with a short reason in *error when the entry is broken: an
// unknown or missing attribute, an id that is not four hex digits, an unknown kind, a style code
// outside 0..24, a baud rate on a board that is not serial or one the serial line cannot set.
bool ParseBoardEntry(const tinyxml2::XMLElement& element, BoardEntry* entry, std::string* error);

// "hid", "serial", "camera" for the connection kinds; nullptr for any other.
const char* ConnectionKindName(int kind);
