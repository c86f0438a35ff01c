/*
 * Draws named glyphs by layering simple shapes given in grid units. DrawGlyph finds the drawing
 * function in Table and runs it with a painter bound to the canvas, the placement and the two
 * colours. A cut does not remove anything: it paints the background colour over earlier ink, so
 * the order of calls within each drawing function matters.
 */
#include "IconGlyphs.h"

#include <cmath>
#include <functional>
#include <map>

#include "Palette.h"

namespace art {

namespace {

// Paints design-grid shapes onto the canvas through the placement.
class CGlyphPainter {
 public:
  // Holds the canvas by reference, so a painter must not outlive it; DrawGlyph makes one for a
  // single call.
  CGlyphPainter(CRaster& raster, const GlyphPlace& place, const GlyphColours& colours)
      : m_Raster(raster), m_Place(place), m_Colours(colours) {}

  void Ink(const Shape& shape) { Paint(shape, m_Colours.ink); }
  void Cut(const Shape& shape) { Paint(shape, m_Colours.background); }
  void Paint(const Shape& shape, Rgb colour) {
    const GlyphPlace p = m_Place;
    // Fill asks in canvas coordinates, so the placement is undone here: with scale 0.875 and
    // offset 3.5, canvas 17.5 is grid 16, the centre. The scale must not be 0.
    m_Raster.Fill([&shape, p](double x, double y) { return shape((x - p.x) / p.scale, (y - p.y) / p.scale); },
                  colour);
  }

 private:
  CRaster& m_Raster;
  GlyphPlace m_Place;
  GlyphColours m_Colours;
};

void DrawNewPage(CGlyphPainter& g) {
  g.Ink(Polygon({{9, 5}, {19, 5}, {24, 10}, {24, 27}, {9, 27}}));
  // The slanted side lies 0.8 units inside the page's own, which leaves a thin inked edge along
  // the fold.
  g.Cut(Polygon({{19, 5.8}, {19, 10}, {23.2, 10}}));
  g.Cut(Segment(16.5, 13, 16.5, 22, 1.3));
  g.Cut(Segment(12, 17.5, 21, 17.5, 1.3));
}

void DrawSave(CGlyphPainter& g) {
  g.Ink(Polygon({{7, 7}, {22, 7}, {25, 10}, {25, 25}, {7, 25}}));
  g.Cut(RoundRect(10.5, 7, 20.5, 13.5, 0.8));
  // Has to follow the cut above it, which would otherwise paint over it; the same holds for the
  // two label lines below.
  g.Ink(RoundRect(16.5, 8.4, 19, 12.2, 0.5));
  g.Cut(RoundRect(10, 16.5, 22, 25, 1));
  g.Ink(Segment(12.5, 19.5, 19.5, 19.5, 0.6));
  g.Ink(Segment(12.5, 22.2, 19.5, 22.2, 0.6));
}

void DrawArrow(CGlyphPainter& g, bool left) {
  // The arrow is written pointing left; mirroring about x = 16 turns the tip at 6 into 26 for the
  // right one.
  auto mx = [left](double x) { return left ? x : 32 - x; };
  g.Ink(Polygon({{mx(6), 16}, {mx(16), 6.5}, {mx(16), 12}, {mx(26), 12}, {mx(26), 20}, {mx(16), 20},
                 {mx(16), 25.5}}));
}

void DrawMouse(CGlyphPainter& g) {
  g.Ink(Polygon({{10, 4.5}, {10, 25}, {14.6, 20.6}, {18, 28}, {21.6, 26.4}, {18.2, 19.2}, {24.5, 19.2}}));
}

// A pen lying from lower left to upper right; ink colour optional for the swatch.
void DrawPenBody(CGlyphPainter& g) {
  // Both direction vectors have length 1, so lengths along and across the pen are true grid units:
  // half = 3.2 gives a body 6.4 wide. The y axis points down, hence the negative dy.
  const double r = std::sqrt(0.5);
  const double dx = r, dy = -r;  // along the pen
  const double nx = r, ny = r;   // across it
  const double x0 = 12, y0 = 20, x1 = 23, y1 = 9, half = 3.2;
  g.Ink(Polygon({{x0 + half * nx, y0 + half * ny}, {x1 + half * nx, y1 + half * ny},
                 {x1 - half * nx, y1 - half * ny}, {x0 - half * nx, y0 - half * ny}}));
  // The tip lies 5.5 units beyond the lower end, at about (8.1, 23.9).
  const double ax = x0 - 5.5 * dx, ay = y0 - 5.5 * dy;
  g.Ink(Polygon({{ax, ay}, {x0 + half * nx, y0 + half * ny}, {x0 - half * nx, y0 - half * ny}}));
  // Collar between body and tip.
  g.Cut(Segment(x0 + 0.9 * dx + half * nx, y0 + 0.9 * dy + half * ny, x0 + 0.9 * dx - half * nx,
                y0 + 0.9 * dy - half * ny, 0.55));
}

void DrawColourPen(CGlyphPainter& g, Rgb ink) {
  DrawPenBody(g);
  // A white rim keeps the ink visible on every tile, the blue one included.
  g.Cut(Circle(23.5, 23.5, 6.2));
  // The discs go from large to small: 1.0 unit of tile colour separates the pen from the rim, then
  // come 1.1 units of white, then the ink.
  g.Paint(Circle(23.5, 23.5, 5.2), palette::kWhite);
  g.Paint(Circle(23.5, 23.5, 4.1), ink);
}

void DrawEraser(CGlyphPainter& g) {
  const double r = std::sqrt(0.5);
  const double cx = 17, cy = 15.5, along = 8.5, across = 4.8;
  // Turns a distance along and across the eraser into a grid point: corner(8.5, 4.8) is about
  // (26.4, 12.9).
  auto corner = [&](double a, double b) { return Point{cx + a * r + b * r, cy - a * r + b * r}; };
  g.Ink(Polygon({corner(-along, -across), corner(along, -across), corner(along, across),
                 corner(-along, across)}));
  // The line runs 1 unit past both long sides, so it divides the eraser completely.
  const Point s0 = corner(-2.5, -across - 1), s1 = corner(-2.5, across + 1);
  g.Cut(Segment(s0.first, s0.second, s1.first, s1.second, 0.8));
  g.Ink(Segment(6, 27, 26, 27, 1.0));
}

void DrawUser(CGlyphPainter& g, int digit) {
  g.Ink(Circle(13, 10.5, 5));
  // The bound at y = 26 gives the shoulders a flat lower edge; the circle alone would reach 36.5,
  // outside the grid.
  g.Ink(Both(Circle(13, 27, 9.5), [](double, double y) { return y <= 26; }));
  g.Cut(Circle(23.5, 21.5, 7.6));
  g.Ink(Circle(23.5, 21.5, 6.3));
  // Any digit other than 1 is drawn as a 2.
  if (digit == 1) {
    g.Cut(Polyline({{21.6, 19.3}, {23.8, 17.6}, {23.8, 25.4}}, 1.05));
  } else {
    g.Cut(Polyline({{21.1, 19.4}, {22.3, 18}, {24.7, 18}, {25.9, 19.4}, {25.9, 20.6}, {21.3, 25.3},
                    {26.2, 25.3}},
                   1.0));
  }
}

void DrawOrient(CGlyphPainter& g) {
  g.Ink(Ring(16, 16, 7.2, 9.2));
  // The four arms start 12.5 units from the centre and stop at 4.5, crossing the ring but leaving
  // a gap around the dot.
  g.Ink(Segment(16, 3.5, 16, 11.5, 1.1));
  g.Ink(Segment(16, 20.5, 16, 28.5, 1.1));
  g.Ink(Segment(3.5, 16, 11.5, 16, 1.1));
  g.Ink(Segment(20.5, 16, 28.5, 16, 1.1));
  g.Ink(Circle(16, 16, 2));
}

void DrawStart(CGlyphPainter& g) {
  g.Ink(Segment(16, 4, 16, 8, 1.1));
  g.Ink(RoundRect(5, 7, 27, 22.5, 1.6));
  g.Cut(RoundRect(7.3, 9.3, 24.7, 20.2, 0.8));
  g.Ink(Polyline({{10, 17.5}, {13.5, 13.5}, {16.5, 16.5}, {21.8, 11.5}}, 1.0));
  g.Ink(Segment(11, 22.5, 8.5, 28.5, 1.1));
  g.Ink(Segment(21, 22.5, 23.5, 28.5, 1.1));
}

// The pen with its two buttons: the picture of the pen-tray tool.
void DrawPenButtons(CGlyphPainter& g) {
  DrawPenBody(g);
  // Both centres have x + y = 32, like the pen's axis from (12, 20) to (23, 9). They must change
  // together with the body.
  g.Cut(Circle(17.2, 14.8, 1.5));
  g.Cut(Circle(20.3, 11.7, 1.5));
}

// A board edge with a column of soft keys: the picture of the side-key tool.
void DrawSoftKeys(CGlyphPainter& g) {
  g.Ink(RoundRect(4, 5, 28, 27, 2.5));
  g.Cut(RoundRect(6.2, 7.2, 25.8, 24.8, 1.2));
  for (int i = 0; i < 4; ++i) {
    // Keys 3.2 high at a pitch of 4.2 leave gaps of 1.0; the last ends at 24.6, just above the
    // panel's lower edge at 24.8.
    const double y = 8.8 + i * 4.2;
    g.Ink(RoundRect(8.2, y, 12.4, y + 3.2, 0.8));
  }
  g.Ink(Polygon({{17, 11}, {17, 22}, {19.6, 19.6}, {21.3, 23.3}, {23, 22.5}, {21.3, 18.9}, {24.5, 18.9}}));
}

const std::map<std::string, std::function<void(CGlyphPainter&)>>& Table() {
  static const std::map<std::string, std::function<void(CGlyphPainter&)>> table = {
      {"NewPage", DrawNewPage},
      {"Save", DrawSave},
      {"PrePage", [](CGlyphPainter& g) { DrawArrow(g, true); }},
      {"NextPage", [](CGlyphPainter& g) { DrawArrow(g, false); }},
      {"Mouse", DrawMouse},
      {"Pen", DrawPenBody},
      {"BlackPen", [](CGlyphPainter& g) { DrawColourPen(g, palette::kInk); }},
      {"RedPen", [](CGlyphPainter& g) { DrawColourPen(g, palette::kRed); }},
      {"BluePen", [](CGlyphPainter& g) { DrawColourPen(g, palette::kPenBlue); }},
      {"GreenPen", [](CGlyphPainter& g) { DrawColourPen(g, palette::kGreen); }},
      {"Eraser", DrawEraser},
      {"UserDefine1", [](CGlyphPainter& g) { DrawUser(g, 1); }},
      {"UserDefine2", [](CGlyphPainter& g) { DrawUser(g, 2); }},
      {"Orient", DrawOrient},
      {"Start", DrawStart},
      {"PenButtons", DrawPenButtons},
      {"SoftKeys", DrawSoftKeys},
  };
  return table;
}

}  // namespace

bool DrawGlyph(CRaster& raster, const std::string& name, const GlyphPlace& place,
               const GlyphColours& colours) {
  // The lookup comes before any painting, so an unknown name leaves the canvas as it was.
  const auto it = Table().find(name);
  if (it == Table().end()) return false;
  CGlyphPainter painter(raster, place, colours);
  it->second(painter);
  return true;
}

const std::vector<std::string>& GlyphNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    // The map is sorted by key, so the names come out alphabetically, not in the order of the
    // table's text.
    for (const auto& entry : Table()) v.push_back(entry.first);
    return v;
  }();
  return names;
}

}  // namespace art
