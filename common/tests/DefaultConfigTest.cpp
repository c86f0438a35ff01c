// The shipped configuration must hold every key element a program writes, since nothing creates
// missing ones, and give the readers working values.
#include <gtest/gtest.h>

#include "ConfigXML.h"

namespace {

// Listed by hand, not taken from the style table: a section added there is tested only once it is
// named here.
const char* const kStyles[] = {"ZynBoardWorkETPD", "ZynBoardWorkPS",  "ZynBoardWorkPSD",
                               "ZynBoardWorkIR",   "ZynBoardWorkIRX", "ZynBoardWorkUI",
                               "ZynBoardWorkLT",   "ZynBoardWorkDVT"};

// Each key is required in each section, whatever the board: CAMERSET must exist for the pens too.
const char* const kStyleKeys[] = {"Flag",      "Constants", "coordinate", "HOTKEY",
                                  "DriverSet", "ETPANSET",  "CAMERSET"};

TEST(DefaultConfig, HoldsEveryKeyElement) {
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(BOARD_DEFAULT_CONFIG));
  // Start value and default are both 0, so only a port read from the file can pass.
  int port = 0;
  EXPECT_TRUE(cfg.GetInt("Global", "port", "num", port, 0));
  EXPECT_EQ(4869, port);
  EXPECT_NE(nullptr, cfg.FindKey("Global", "Device"));
  EXPECT_NE(nullptr, cfg.FindKey("Global", "CurrentRun"));
  for (const char* style : kStyles) {
    for (const char* key : kStyleKeys) EXPECT_NE(nullptr, cfg.FindKey(style, key)) << style << "/" << key;
    std::string rc1, rc2;
    EXPECT_TRUE(cfg.GetString(style, "Constants", "RC1", rc1));
    EXPECT_TRUE(cfg.GetString(style, "Constants", "RC2", rc2));
    // std::stod throws on text without a number, so an empty RC1 or RC2 also fails the test.
    EXPECT_DOUBLE_EQ(1.0, std::stod(rc1)) << style;
    EXPECT_DOUBLE_EQ(0.0, std::stod(rc2)) << style;
    int size = 0;
    // The result is ignored because a missing element or attribute leaves 0, which fails the
    // comparison.
    cfg.GetInt(style, "Constants", "ORIENT_RECV_DATA_SIZE", size, 0);
    EXPECT_EQ(10, size) << style;
    int limitCount = 0, limitMove = 0;
    cfg.GetInt(style, "Constants", "LIMIT_COUNT", limitCount, 0);
    cfg.GetInt(style, "Constants", "LIMIT_MOVE", limitMove, 0);
    EXPECT_GT(limitCount, 0) << style;
    EXPECT_GT(limitMove, 0) << style;
  }
}

}  // namespace
