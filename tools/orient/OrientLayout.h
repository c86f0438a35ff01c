// What the calibration tool shows, as data: the point-count choices per board style, the target
// grid (the same grid board-server uses for the screen side of a calibration) and the colour of
// each target's mark.
#pragma once

#include <string>
#include <vector>

namespace orient {

struct PointChoice {
  int id;             // control id of the radio button
  int points;
  const wchar_t* label;   // source text for the catalog
  const char* preview;    // file under "Res/orient_res/"
};

// The four choices in display order (4, 9, 12, 20 points).
const std::vector<PointChoice>& AllChoices();
const PointChoice* ChoiceForPoints(int points);

struct ChoiceSet {
  std::vector<int> shown;  // point counts, in display order
  int preselected;
};
ChoiceSet ChoicesForStyle(const std::string& styleName);

struct Grid {
  int columns;
  int rows;
};
Grid GridFor(int points);

struct Centre {
  double x;
  double y;
};
// Target centres in column-major order (down the first column, then the next).
std::vector<Centre> TargetCentres(int points, int screenWidth, int screenHeight);

// Top-left corner of a target's 30 x 30 mark.
constexpr int kMarkSize = 30;
struct Corner {
  int x;
  int y;
};
Corner MarkCorner(const Centre& c);

enum class Mark { Red, Grey, Green };
// The mark of target index while target highlighted is the one to touch.
Mark MarkFor(int index, int highlighted);
const char* MarkFile(Mark m);  // file under "Res/orient_res/"

}  // namespace orient

namespace orient {

// Where the target screen writes what to do: a band centred between the first two rows of
// targets (free of targets in every layout), horizontally centred.
struct TextBand {
  int centreY;
  int height;
};
TextBand TextBandFor(int points, int areaWidth, int areaHeight);

// Radius of the ring drawn around the target to touch: large enough to find on a projected board
// from across the room, small enough not to reach the neighbouring targets.
int RingRadius(int points, int areaWidth, int areaHeight);

}  // namespace orient
