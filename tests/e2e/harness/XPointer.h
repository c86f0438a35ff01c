// Reads the X pointer of a display, as the X server sees it.
#pragma once

#include <string>

struct PointerState {
  bool ok = false;
  int x = 0;
  int y = 0;
  unsigned mask = 0;  // Button1Mask, Button3Mask, ...
};

PointerState QueryPointer(const std::string& display);
