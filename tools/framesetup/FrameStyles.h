// What frame-setup can do for each board style, from the style table: whether the daemon reports
// contact sizes ("DriversSet" "data"), whether it runs the averaging measurements
// ("auto0".."auto3") itself, the multiple of a size that the thresholds compare, and whether it
// takes a pointer-speed setting ("SetSpeed").
#pragma once

#include <string>

namespace framestyles {

struct Row {
  std::string section;  // configuration section (the work thread's style name)
  std::string label;    // what the tool calls the board
  bool sizes;           // "DriversSet" "data": a size per touch
  bool autoMeasure;     // "auto1".."auto3" average thirty sizes in the daemon
  int scale;            // VALUE1_T / VALUE2_T compare this multiple of a size
  bool speed;           // "SetSpeed" 0/1: the speed-first switch
};

// The row of a touch frame's section, or nullptr for a board frame-setup has nothing for.
const Row* Find(const std::string& section);

}  // namespace framestyles
