/*
 * Formats a snapshot of facts into one text, a "key=value" line at a time, reading nothing but its
 * argument and the name tables. Small helpers turn codes, ids and times into words, with "unknown"
 * standing in where a name or time is not available.
 */
#include "StatusReport.h"

#include <cstdio>

#include "BoardEntry.h"
#include "StyleTable.h"

namespace status {
namespace {

void Put(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += '=';
  out += value;
  out += '\n';
}

std::string Hex4(unsigned v) {
  // The mask limits the text to four digits, so it fits the buffer: 0x12345 gives "2345".
  char text[8];
  snprintf(text, sizeof text, "%04x", v & 0xffff);
  return text;
}

std::string StyleName(int code) {
  const char* name = styles::StyleCodeName(code);
  return name ? name : "unknown";
}

std::string Age(const StatusFacts& f) {
  // Covers a time that was not recorded (-1) and one later than now, which would give a negative
  // age; now 1000 and saved 940 give 60.
  if (f.calibrationSaved < 0 || f.now < f.calibrationSaved) return "unknown";
  return std::to_string(f.now - f.calibrationSaved);
}

}  // namespace

const char* KindName(int kind) {
  const char* name = ConnectionKindName(kind);
  return name ? name : "unknown";
}

std::string Format(const StatusFacts& f) {
  std::string out;
  Put(out, "daemon.running", "yes");
  Put(out, "daemon.version", f.version);
  Put(out, "board.connected", f.board ? "yes" : "no");
  // Without a board these keys are absent, not empty, so a reader has to check board.connected
  // first.
  if (f.board) {
    Put(out, "board.ids", Hex4(f.vendorId) + ":" + Hex4(f.productId));
    Put(out, "board.kind", KindName(f.kind));
    Put(out, "board.style_code", std::to_string(f.styleCode));
    Put(out, "board.style_name", StyleName(f.styleCode));
    Put(out, "board.section", f.section);
    Put(out, "board.path", f.path);
    Put(out, "calibration.points", std::to_string(f.calibrationPoints));
    Put(out, "calibration.style",
        f.calibrationPoints > 0 && f.calibrationStyle >= 0 ? StyleName(f.calibrationStyle) : "unknown");
    Put(out, "calibration.age_seconds", f.calibrationPoints > 0 ? Age(f) : "unknown");
  }
  Put(out, "pointer.output", f.pointerOutput);
  Put(out, "monitor.name", f.monitorName.empty() ? "whole screen" : f.monitorName);
  char area[64];
  // The plus signs are literal, so a negative offset keeps its own sign: 1920x1080 at x -1280
  // gives "1920x1080+-1280+0".
  snprintf(area, sizeof area, "%dx%d+%d+%d", f.areaWidth, f.areaHeight, f.areaX, f.areaY);
  Put(out, "monitor.area", area);
  Put(out, "link.whiteboard", f.linkOpen ? "open" : "closed");
  Put(out, "link.whiteboard_started", f.whiteboardStarted ? "yes" : "no");
  Put(out, "link.in_board_frame", f.inBoardFrame ? "yes" : "no");
  Put(out, "link.second_user", f.dualConnected ? "connected" : "none");
  return out;
}

}  // namespace status
