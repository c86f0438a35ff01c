// What "board-ctl status" shows: the facts the daemon knows about itself and the board in use,
// as "key=value" lines in a fixed order (the client prints them as text or JSON). The
// application gathers the facts; this only formats them, so it is tested without a daemon.
#pragma once

#include <string>

struct StatusFacts {
  std::string version;
  bool board = false;
  unsigned vendorId = 0;
  unsigned productId = 0;
  int kind = 0;            // kConnHid, kConnCp210x, kConnCamera
  int styleCode = -1;
  std::string section;     // the work thread's style name, e.g. "ZynBoardWorkETPD"
  std::string path;
  int calibrationPoints = 0;   // 0: none stored
  int calibrationStyle = -1;   // the code of the style that made it; -1 when the record says not
  long long calibrationSaved = -1;  // seconds since the epoch; -1 when the record says not
  long long now = 0;
  std::string pointerOutput = "xtest";
  std::string monitorName;     // empty: the whole screen
  int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;  // the area the board maps onto now
  bool linkOpen = false;
  bool whiteboardStarted = false;
  bool inBoardFrame = false;
  bool dualConnected = false;
};

namespace status {

std::string Format(const StatusFacts& facts);

// The catalogue's name of a connection kind, or "unknown".
const char* KindName(int kind);

}  // namespace status
