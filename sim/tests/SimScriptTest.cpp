// board-sim's script commands.
#include <gtest/gtest.h>

#include "SimScript.h"

namespace {

TEST(SimScript, ValidCommands) {
  SimCommand plug = ParseSimCommand("plug hid");
  ASSERT_EQ(plug.type, SimCommand::kPlug);
  EXPECT_EQ(plug.kind->vendorId, 0x1314);
  EXPECT_EQ(plug.kind->productId, 0x1001);
  EXPECT_EQ(plug.id0, 0xE5);
  EXPECT_EQ(plug.id1, 0xA5);

  SimCommand serial = ParseSimCommand("plug serial E5 55");
  ASSERT_EQ(serial.type, SimCommand::kPlug);
  EXPECT_EQ(serial.kind->vendorId, 0x10C4);
  EXPECT_EQ(serial.kind->productId, 0x1320);
  EXPECT_EQ(std::string(serial.kind->link), "serial");
  EXPECT_EQ(serial.id1, 0x55);

  SimCommand report = ParseSimCommand("report 81 10 20 30 40 50 60 a1");
  ASSERT_EQ(report.type, SimCommand::kReport);
  EXPECT_EQ(report.bytes, (std::vector<uint8_t>{0x81, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xA1}));

  SimCommand wait = ParseSimCommand("  wait 250 ");
  ASSERT_EQ(wait.type, SimCommand::kWait);
  EXPECT_EQ(wait.milliseconds, 250);

  EXPECT_EQ(ParseSimCommand("unplug").type, SimCommand::kUnplug);
  EXPECT_EQ(ParseSimCommand("quit").type, SimCommand::kQuit);
  EXPECT_EQ(ParseSimCommand("").type, SimCommand::kNone);
  EXPECT_EQ(ParseSimCommand("# a comment").type, SimCommand::kNone);
}

TEST(SimScript, InvalidCommandsSayWhy) {
  const char* lines[] = {"plug camera", "plug hid E5", "plug hid E5 XY", "report",     "report 100",
                         "wait",        "wait -5",     "wait 10ms",      "unplug now", "jump"};
  for (const char* line : lines) {
    SimCommand c = ParseSimCommand(line);
    EXPECT_EQ(c.type, SimCommand::kInvalid) << line;
    EXPECT_FALSE(c.error.empty()) << line;
  }
}

}  // namespace
