/*
 * Turns one <board> element into a BoardEntry and stops at the first problem with a short reason
 * for the log. ParseBoardEntry checks the attribute names and ids, then runs the helpers for kind,
 * style, kind details and range in that order; the details depend on the kind already stored in
 * the record. The helpers write straight into the entry, so after a failure it may be half filled
 * and the caller has to drop it.
 */
#include "BoardEntry.h"

#include <tinyxml2.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SerialPort.h"

namespace {

// Read in both directions, by ParseKind and by ConnectionKindName. A new kind also needs a row in
// the node table of UdevRule.cpp, or its boards get no rule, and a mention in ParseKind's message.
const struct {
  const char* name;
  int kind;
} kKinds[] = {{"hid", kConnHid}, {"serial", kConnCp210x}, {"camera", kConnCamera}};

// The attributes a <board> may carry; anything else is a typo that would otherwise go unnoticed.
const char* const kAttributes[] = {"vendor", "product", "kind", "baud",  "style",
                                   "camera", "disabled", "name", "range"};

// The comparison is case-sensitive, so "Vendor" counts as unknown.
bool KnownAttribute(const char* name) {
  for (const char* known : kAttributes)
    if (strcmp(name, known) == 0) return true;
  return false;
}

bool ParseId(const char* text, uint32_t* id) {
  // Exactly four hex digits in either case: this shuts out the "0x", signs and blanks that strtoul
  // would accept, and keeps the id within 16 bits. "1314" gives 0x1314, which is 4884.
  if (strlen(text) != 4) return false;
  for (const char* p = text; *p; ++p)
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
  *id = static_cast<uint32_t>(strtoul(text, nullptr, 16));
  return true;
}

// A plain decimal number within [low, high]: no sign, no blanks, no trailing text.
bool ParseNumber(const char* text, long low, long high, long* value) {
  // Nine digits reach 999999999 at most, which fits a 32-bit long, so strtol cannot overflow.
  if (!*text || strlen(text) > 9) return false;
  for (const char* p = text; *p; ++p)
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
  *value = strtol(text, nullptr, 10);
  // The number is stored even when it is out of range, so callers may use it only after a true
  // result.
  return *value >= low && *value <= high;
}

// An attribute's text for a message: quoted, and clipped so that a huge value cannot flood the log.
std::string Quote(const char* text) {
  std::string value(text);
  if (value.size() > 40) value = value.substr(0, 40) + "...";
  return "\"" + value + "\"";
}

// Lets a check store its reason and return false in a single statement.
bool Fail(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

// Needed for switched-off boards too, because the ids are what Merge uses to find the entry to
// override.
bool ParseIds(const tinyxml2::XMLElement& e, BoardEntry* entry, std::string* error) {
  const char* vendor = e.Attribute("vendor");
  const char* product = e.Attribute("product");
  if (!vendor) return Fail(error, "missing vendor");
  if (!product) return Fail(error, "missing product");
  if (!ParseId(vendor, &entry->record.m_nVendorId))
    return Fail(error, "vendor " + Quote(vendor) + " is not four hex digits");
  if (!ParseId(product, &entry->record.m_nProductId))
    return Fail(error, "product " + Quote(product) + " is not four hex digits");
  return true;
}

bool ParseKind(const tinyxml2::XMLElement& e, BoardEntry* entry, std::string* error) {
  const char* kind = e.Attribute("kind");
  if (!kind) return Fail(error, "missing kind");
  for (const auto& row : kKinds) {
    if (strcmp(kind, row.name) == 0) {
      entry->record.m_nKind = row.kind;
      return true;
    }
  }
  return Fail(error, "unknown kind " + Quote(kind) + " (hid, serial or camera)");
}

bool ParseStyle(const tinyxml2::XMLElement& e, BoardEntry* entry, std::string* error) {
  const char* style = e.Attribute("style");
  if (!style) return Fail(error, "missing style");
  long code = 0;
  if (!ParseNumber(style, 0, 24, &code))
    return Fail(error, "style " + Quote(style) + " is not a style code 0..24");
  entry->record.m_nStyle = static_cast<int32_t>(code);
  return true;
}

// baud belongs to serial boards (and they need it); camera to camera boards (default name).
bool ParseKindDetails(const tinyxml2::XMLElement& e, BoardEntry* entry, std::string* error) {
  const int kind = entry->record.m_nKind;
  const char* baud = e.Attribute("baud");
  if (kind == kConnCp210x) {
    if (!baud) return Fail(error, "missing baud (serial boards need their speed)");
    long rate = 0;
    // The range check runs first, so the cast sees only values from 1 to 4000000; the serial port
    // code then decides whether the speed can be set.
    if (!ParseNumber(baud, 1, 4000000, &rate) ||
        !serialport::IsSupportedBaudRate(static_cast<uint32_t>(rate)))
      return Fail(error, "baud " + Quote(baud) + " is not a serial speed this driver can set");
    entry->record.m_nBaudRate = static_cast<int32_t>(rate);
  } else if (baud) {
    // A misplaced baud is refused, not ignored, so that a wrong kind gets noticed.
    return Fail(error, "baud is for serial boards only");
  }
  const char* camera = e.Attribute("camera");
  if (camera && kind != kConnCamera) return Fail(error, "camera is for camera boards only");
  if (camera) {
    // Leaving the attribute out keeps the record's default name; an empty value is an error, not
    // another way to ask for the default.
    if (!*camera) return Fail(error, "camera is empty");
    entry->record.m_strCameraProduct = camera;
  }
  return true;
}

// range="XMIN YMIN XMAX YMAX": four numbers, each maximum above its minimum.
bool ParseRange(const tinyxml2::XMLElement& e, BoardEntry* entry, std::string* error) {
  const char* text = e.Attribute("range");
  // The range is optional; without it m_bHasRange is left untouched.
  if (!text) return true;
  double v[4];
  const char* p = text;
  for (double& value : v) {
    char* end = nullptr;
    value = strtod(p, &end);
    // strtod skips leading blanks and leaves `end` at `p` when it finds no number. It also accepts
    // "inf" and "nan", hence the isfinite check.
    if (end == p || !std::isfinite(value)) return Fail(error, "range " + Quote(text) + " is not four numbers");
    p = end;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Anything left over is an error: in "0 0 100 100 5" the fifth number stops the parse here.
  if (*p) return Fail(error, "range " + Quote(text) + " is not four numbers");
  if (v[2] <= v[0] || v[3] <= v[1])
    return Fail(error, "range " + Quote(text) + " needs XMIN YMIN XMAX YMAX with each maximum above its minimum");
  // The record is touched only after all checks have passed, so flag and numbers are set together.
  entry->record.m_bHasRange = true;
  for (int i = 0; i < 4; ++i) entry->record.m_Range[i] = v[i];
  return true;
}

}  // namespace

std::string BoardEntry::Ids() const {
  // The masks limit both ids to four digits, so the text takes nine characters and its terminator.
  // LoadText uses the result as its key for repeated boards.
  char text[16];
  snprintf(text, sizeof text, "%04X:%04X", record.m_nVendorId & 0xFFFF,
           record.m_nProductId & 0xFFFF);
  return text;
}

const char* ConnectionKindName(int kind) {
  for (const auto& row : kKinds)
    if (row.kind == kind) return row.name;
  // Callers must expect nullptr. UdevRules asks only after RuleLine has found a node for the kind,
  // and those kinds all have a name here.
  return nullptr;
}

// Expects a newly constructed entry: optional fields such as name, disabled and range are written
// only when their attribute is present, so old values would survive.
bool ParseBoardEntry(const tinyxml2::XMLElement& e, BoardEntry* entry, std::string* error) {
  entry->line = e.GetLineNum();
  for (const tinyxml2::XMLAttribute* a = e.FirstAttribute(); a; a = a->Next())
    if (!KnownAttribute(a->Name())) return Fail(error, "unknown attribute " + Quote(a->Name()));
  if (!ParseIds(e, entry, error)) return false;
  if (const char* name = e.Attribute("name")) entry->name = name;
  if (const char* disabled = e.Attribute("disabled")) {
    if (strcmp(disabled, "1") != 0 && strcmp(disabled, "0") != 0)
      return Fail(error, "disabled " + Quote(disabled) + " is neither 1 nor 0");
    // The text is known to be "1" or "0" here, so its first character decides.
    entry->disabled = disabled[0] == '1';
  }
  // A board switched off needs nothing but its ids.
  if (entry->disabled) return true;
  return ParseKind(e, entry, error) && ParseStyle(e, entry, error) &&
         ParseKindDetails(e, entry, error) && ParseRange(e, entry, error);
}
