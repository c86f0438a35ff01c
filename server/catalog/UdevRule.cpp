#include "UdevRule.h"

#include <cstdio>

namespace {

// The node each connection kind is reached through, and what its rule adds.
const struct {
  int kind;
  const char* subsystem;
  const char* extra;
} kNodes[] = {
    {kConnHid, "hidraw", ""},
    {kConnCp210x, "tty", ", ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
    {kConnCamera, "video4linux", ""},
};

std::string RuleLine(const BoardEntry& entry) {
  for (const auto& node : kNodes) {
    if (node.kind != entry.record.m_nKind) continue;
    char line[256];
    // sysfs spells the ids in lower case.
    snprintf(line, sizeof line,
             "SUBSYSTEM==\"%s\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
             "TAG+=\"uaccess\"%s\n",
             node.subsystem, entry.record.m_nVendorId & 0xFFFF, entry.record.m_nProductId & 0xFFFF,
             node.extra);
    return line;
  }
  return std::string();
}

// A board's name in a comment: one line, no control characters.
std::string CommentText(const std::string& text) {
  std::string out;
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
  return out.size() > 80 ? out.substr(0, 80) : out;
}

}  // namespace

std::string UdevRules(const std::vector<BoardEntry>& entries) {
  std::string text =
      "# Board Driver: the user of the active desktop session may open these boards.\n"
      "# \"uaccess\" takes effect in 73-seat-late.rules, so this file must sort before it.\n";
  for (const BoardEntry& entry : entries) {
    if (entry.disabled) continue;
    const std::string rule = RuleLine(entry);
    if (rule.empty()) continue;
    text += "\n# " + entry.Ids() + " " + ConnectionKindName(entry.record.m_nKind);
    if (!entry.name.empty()) text += ": " + CommentText(entry.name);
    text += "\n" + rule;
  }
  return text;
}
