// The package's udev rule is made from the shipped catalogue: it must name exactly its boards,
// each on the node the driver opens.
#include <gtest/gtest.h>

#include <regex>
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

std::set<Rule> RulesOf(const std::string& text, std::string* problems) {
  std::set<Rule> rules;
  const std::regex line(
      R"re(SUBSYSTEM=="(\w+)", ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"(, ENV\{ID_MM_DEVICE_IGNORE\}="1")?)re");
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (l.empty() || l[0] == '#') continue;
    std::smatch m;
    if (!std::regex_match(l, m, line)) {
      *problems += "not a board rule: " + l + "\n";
      continue;
    }
    rules.insert(Rule{m[1], m[2], m[3], m[4].matched});
  }
  return rules;
}

std::set<Rule> Expected(const CBoardCatalog& catalog) {
  std::set<Rule> rules;
  for (const BoardEntry& e : catalog.Entries()) {
    if (e.disabled) continue;
    char vid[8], pid[8];
    snprintf(vid, sizeof vid, "%04x", e.record.m_nVendorId);
    snprintf(pid, sizeof pid, "%04x", e.record.m_nProductId);
    const int kind = e.record.m_nKind;
    rules.insert(Rule{kind == kConnHid ? "hidraw" : kind == kConnCp210x ? "tty" : "video4linux", vid, pid,
                      kind == kConnCp210x});
  }
  return rules;
}

TEST(UdevRule, GeneratedRuleListsExactlyTheShippedBoards) {
  CBoardCatalog catalog([](const std::string& line) { ADD_FAILURE() << line; });
  catalog.LoadText(BuiltinCatalogText(), BuiltinCatalogName());
  std::string problems;
  std::set<Rule> rules = RulesOf(ReadFileText(BOARD_UDEV_RULE), &problems);
  EXPECT_EQ(problems, "");
  EXPECT_EQ(rules, Expected(catalog));
  EXPECT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules.count(Rule{"hidraw", "1314", "1001", false}), 1u);
  EXPECT_EQ(rules.count(Rule{"tty", "10c4", "1320", true}), 1u);
}

TEST(UdevRule, EveryKindGetsItsNodeAndSwitchedOffBoardsNone) {
  CBoardCatalog catalog([](const std::string& line) { ADD_FAILURE() << line; });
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
  EXPECT_EQ(rules.size(), 3u);
}

}  // namespace
