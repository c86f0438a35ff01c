// The package's udev rule is made from the shipped catalogue: it must name exactly its boards,
// each on the node the driver opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "BoardCatalog.h"
#include "BuiltinCatalog.h"
#include "TempDir.h"
#include "UdevRule.h"

namespace {

using Rule = std::tuple<std::string, std::string, std::string, bool>;  // subsystem, vid, pid, mm

// Reads rule lines back into tuples. Blank lines and # comments are skipped, and any other line
// that is not exactly a board rule is added to problems. The result is a set, so order and
// repeated rules do not show.
std::set<Rule> RulesOf(const std::string& text, std::string* problems) {
  std::set<Rule> rules;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (l.empty() || l[0] == '#') continue;
    char subsystem[32], vid[8], pid[8];
    // sscanf stores %n only after everything before it has matched, so -1 afterwards means the
    // line broke off somewhere.
    int end = -1;
    sscanf(l.c_str(),
           "SUBSYSTEM==\"%31[a-z0-9]\", ATTRS{idVendor}==\"%4[0-9a-f]\", "
           "ATTRS{idProduct}==\"%4[0-9a-f]\", TAG+=\"uaccess\"%n",
           subsystem, vid, pid, &end);
    const std::string rest = end < 0 ? std::string() : l.substr(static_cast<size_t>(end));
    const bool mm = rest == ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    // The end test comes first because the buffers may be unset after a failed match. The length
    // tests are needed since %4[...] also accepts fewer than four digits.
    if (end < 0 || strlen(vid) != 4 || strlen(pid) != 4 || !(rest.empty() || mm)) {
      *problems += "not a board rule: " + l + "\n";
      continue;
    }
    rules.insert(Rule{subsystem, vid, pid, mm});
  }
  return rules;
}

std::set<Rule> Expected(const CBoardCatalog& catalog) {
  std::set<Rule> rules;
  for (const BoardEntry& e : catalog.Entries()) {
    if (e.disabled) continue;
    char vid[8], pid[8];
    // Lower case and padded to four digits, as the parser demands: 0x00EF becomes "00ef".
    snprintf(vid, sizeof vid, "%04x", e.record.m_nVendorId);
    snprintf(pid, sizeof pid, "%04x", e.record.m_nProductId);
    const int kind = e.record.m_nKind;
    rules.insert(Rule{kind == kConnHid ? "hidraw" : kind == kConnCp210x ? "tty" : "video4linux", vid, pid,
                      kind == kConnCp210x});
  }
  return rules;
}

TEST(UdevRule, GeneratedRuleListsExactlyTheShippedBoards) {
  // Any line the catalogue logs fails the test.
  CBoardCatalog catalog([](const std::string& line) { ADD_FAILURE() << line; });
  catalog.LoadText(BuiltinCatalogText(), BuiltinCatalogName());
  std::string problems;
  std::set<Rule> rules = RulesOf(ReadFileText(BOARD_UDEV_RULE), &problems);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(rules, Expected(catalog));
  // Fixed values besides the comparison, which would also pass if both sets were empty.
  EXPECT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules.count(Rule{"hidraw", "1314", "1001", false}), 1u);
  EXPECT_EQ(rules.count(Rule{"tty", "10c4", "1320", true}), 1u);
}

TEST(UdevRule, EveryKindGetsItsNodeAndSwitchedOffBoardsNone) {
  CBoardCatalog catalog([](const std::string& line) { ADD_FAILURE() << line; });
  // The line break in the camera's name is deliberate: copied raw into the rules, it would start a
  // stray line that RulesOf reports as a problem.
  catalog.LoadText(R"(<boards>
  <board vendor="ABCD" product="00EF" kind="camera" style="14" name="A camera
with a line break"/>
  <board vendor="1111" product="2222" kind="serial" baud="9600" style="24"/>
  <board vendor="3333" product="4444" kind="hid" style="13"/>
  <board vendor="5555" product="6666" disabled="1"/>
</boards>)",
                   "t.xml");
  std::string problems;
  std::set<Rule> rules = RulesOf(UdevRules(catalog.Entries()), &problems);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(rules, Expected(catalog));
  // Four boards are listed and one is disabled, which leaves three rules.
  EXPECT_EQ(rules.size(), 3u);
}

}  // namespace
