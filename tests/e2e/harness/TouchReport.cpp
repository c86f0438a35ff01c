/*
 * Packs two touch points into a fixed-size report and, through penreport, into its text line.
 */
#include "TouchReport.h"

#include "PenReports.h"

namespace touchreport {

Point Touch(int x, int y, int id, int size) { return Point{kTouching, id, x, y, size, size}; }

Point Lift(int x, int y, int id) { return Point{kLifted, id, x, y, 0, 0}; }

std::vector<uint8_t> Frame(uint8_t reportId, const Point& first, const Point& second) {
  std::vector<uint8_t> r(64, 0);
  r[0] = reportId;
  const Point* points[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    // Byte 0 is the identifier and each point takes 10 bytes: the first fills bytes 1 to 10, the
    // second 11 to 20.
    uint8_t* p = r.data() + 1 + 10 * i;
    p[0] = static_cast<uint8_t>(points[i]->status);
    p[1] = static_cast<uint8_t>(points[i]->id);
    const int values[4] = {points[i]->x, points[i]->y, points[i]->width, points[i]->height};
    for (int k = 0; k < 4; ++k) {
      // Low byte first: 300 (0x012C) becomes 2C 01. Bits above the sixteenth are dropped.
      p[2 + 2 * k] = static_cast<uint8_t>(values[k] & 0xFF);
      p[3 + 2 * k] = static_cast<uint8_t>((values[k] >> 8) & 0xFF);
    }
  }
  return r;
}

std::string Line(uint8_t reportId, const Point& first, const Point& second) {
  return penreport::RawLine(Frame(reportId, first, second));
}

}  // namespace touchreport
