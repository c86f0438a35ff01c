// The size of the whole X screen, behind a replaceable source.
//
// The conversion reads it once at initialisation. The default source asks the X server; the
// application may point the seam at another source (e.g. the toolkit's metrics) and tests at a
// fixed size.
#pragma once

struct ScreenSize {
  int width = 0;
  int height = 0;
};

using ScreenSizeSource = ScreenSize (*)();

namespace screen {

// nullptr restores the X server source. Thread-safe.
void SetSizeSource(ScreenSizeSource source);
// The size from the current source.
ScreenSize QuerySize();
// The default screen of the default display; 0 x 0 when no display can be opened.
ScreenSize XServerSize();

}  // namespace screen
