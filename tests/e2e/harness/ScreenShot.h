// A picture of a whole X screen, grabbed straight from the server, for checking what a tool shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

class ScreenShot {
 public:
  // Grabs the root window of `display`; Ok() is false when that fails.
  explicit ScreenShot(const std::string& display);
  bool Ok() const { return m_Width > 0; }
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  Rgb At(int x, int y) const;
  // Pixels of the rectangle whose channels all lie within `tolerance` of `colour`
  // (the part of the rectangle outside the screen counts as nothing).
  int CountNear(int x, int y, int w, int h, Rgb colour, int tolerance) const;
  // Pixels of the rectangle that differ from `other` at the same place.
  int CountDifferent(const ScreenShot& other, int x, int y, int w, int h) const;

 private:
  int m_Width = 0;
  int m_Height = 0;
  std::vector<uint8_t> m_Rgb;
};
