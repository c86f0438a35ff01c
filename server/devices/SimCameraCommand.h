// What board-sim tells a simulated camera to show. board-sim checks a script line with the same
// parser the server applies it with; on the socket it travels as "camera DEV WORDS...".
//
//   spot X Y [SIZE]            one lit spot at camera pixel X, Y (SIZE pixels across, default 8)
//   spots X1 Y1 X2 Y2 [SIZE]   two lit spots
//   dark                       no spots
//   key front|back [X Y]       the pen's blink code of that key at X, Y (default: the frame's
//                              middle), then dark
//   stall MS                   no frames for MS milliseconds
//   fill white|black|noise|scene   the whole frame white, black or random, or the scene again
//   driver [yuyv|mjpeg] [pad N] [short N]   how the camera's driver behaves from its next
//                              opening on: the formats it offers (YUYV, or MJPEG only), N bytes
//                              of padding after each YUYV row, every Nth frame short
#pragma once

#include <string>
#include <vector>

struct SimSpot {
  double x = 0, y = 0, size = 8;
};

// A camera driver as real ones differ.
struct SimCameraDriver {
  bool mjpegOnly = false;
  int rowPadding = 0;
  int shortEvery = 0;
};

struct SimCameraCommand {
  enum Type { kNone, kSpots, kDark, kKey, kStall, kFill, kDriver, kInvalid };
  enum Fill { kScene, kWhite, kBlack, kNoise };
  enum Key { kFront, kBack };
  Type type = kNone;
  std::vector<SimSpot> spots;  // kSpots; kKey: where the pen blinks
  int key = kFront;
  int milliseconds = 0;
  int fill = kScene;
  SimCameraDriver driver;  // kDriver
  std::string error;  // kInvalid: why
};

// The words of one command from index first on; a verb that is not a camera command gives kNone.
SimCameraCommand ParseSimCameraCommand(const std::vector<std::string>& words, size_t first);
