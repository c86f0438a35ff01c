/*
 * Computes the layout of the calibration screen and holds its tables, without touching a window. A
 * point count selects a grid, and the target centres, the text band and the ring radius are
 * derived from that grid, so they stay consistent when it changes. The choices offered for a board
 * style come from the style table, and the colour of a mark follows from its index and the
 * highlighted one.
 */
#include "OrientLayout.h"

#include "StyleTable.h"

namespace orient {
namespace {

struct PointGrid {
  int points;
  Grid grid;
};
// Nine points and unlisted counts get kDefaultGrid. In an entry, columns times rows must give the
// count, and both must be at least 2, because the spacing is divided by columns - 1 and rows - 1.
const PointGrid kGrids[] = {{4, {2, 2}}, {12, {4, 3}}, {20, {5, 4}}};
const Grid kDefaultGrid = {3, 3};

}  // namespace

const std::vector<PointChoice>& AllChoices() {
  // Built once and kept until the program ends, so the pointers ChoiceForPoints returns into it
  // stay valid.
  static const std::vector<PointChoice> choices = {
      {7001, 4, L"快速: (4 点)", "S4.bmp"},
      {7002, 9, L"标准: (9 点)", "S9.bmp"},
      {7007, 12, L"标准: (12 点)", "S12.bmp"},
      {7003, 20, L"精确: (20 点)", "S20.bmp"},
  };
  return choices;
}

const PointChoice* ChoiceForPoints(int points) {
  for (const PointChoice& c : AllChoices())
    if (c.points == points) return &c;
  return nullptr;
}

ChoiceSet ChoicesForStyle(const std::string& styleName) {
  const styles::OrientChoices& choices = styles::SectionTraits(styleName).orient;
  ChoiceSet set{{}, choices.preselected};
  // Entries of zero or less are dropped, so they produce no radio button.
  for (int points : choices.shown)
    if (points > 0) set.shown.push_back(points);
  return set;
}

Grid GridFor(int points) {
  for (const PointGrid& g : kGrids)
    if (g.points == points) return g.grid;
  return kDefaultGrid;
}

std::vector<Centre> TargetCentres(int points, int screenWidth, int screenHeight) {
  const Grid g = GridFor(points);
  const double w = screenWidth;
  const double h = screenHeight;
  std::vector<Centre> centres;
  for (int col = 0; col < g.columns; ++col)
    for (int row = 0; row < g.rows; ++row)
      centres.push_back({col * (w * 0.92 / (g.columns - 1)) + w * 0.04,
                         row * (h * 0.92 / (g.rows - 1)) + h * 0.04});
  return centres;
}

Corner MarkCorner(const Centre& c) {
  // The cast drops the fraction: a centre at y = 43.2 puts the corner of the 30 px mark at 28.
  return {static_cast<int>(c.x - kMarkSize / 2), static_cast<int>(c.y - kMarkSize / 2)};
}

Mark MarkFor(int index, int highlighted) {
  // With target 2 highlighted, 0 and 1 are green, 2 is red and the rest are grey.
  if (index < highlighted) return Mark::Green;
  return index == highlighted ? Mark::Red : Mark::Grey;
}

const char* MarkFile(Mark m) {
  switch (m) {
    case Mark::Red:
      return "Red.bmp";
    case Mark::Green:
      return "Green.bmp";
    case Mark::Grey:
      break;
  }
  return "Grey.bmp";
}

}  // namespace orient

namespace orient {

TextBand TextBandFor(int points, int areaWidth, int areaHeight) {
  const std::vector<Centre> c = TargetCentres(points, areaWidth, areaHeight);
  const Grid g = GridFor(points);
  // Column-major order: index 0 is row 0, index 1 is row 1 of the first column.
  const double top = c[0].y;
  const double next = g.rows > 1 ? c[1].y : areaHeight;
  const int ring = RingRadius(points, areaWidth, areaHeight);
  // The height leaves out the rings of both rows. For 9 points on 1920 x 1080 the rows are at 43.2
  // and 540 and the ring is 60, which gives a centre of 291 and a height of 376.
  return {static_cast<int>((top + next) / 2), static_cast<int>(next - top) - 2 * ring};
}

int RingRadius(int points, int areaWidth, int areaHeight) {
  const Grid g = GridFor(points);
  const double dx = areaWidth * 0.92 / (g.columns - 1);
  const double dy = areaHeight * 0.92 / (g.rows - 1);
  const double gap = dx < dy ? dx : dy;
  const double wanted = areaHeight / 18.0;  // 60 px on a 1080-line screen
  // At most a quarter of the narrower spacing, so two neighbouring rings would still leave half of
  // it free. With 20 points on 600 x 1080 the columns are 138 px apart and the radius drops from
  // 60 to 34.
  const double most = gap / 4;
  return static_cast<int>(wanted < most ? wanted : most);
}

}  // namespace orient
