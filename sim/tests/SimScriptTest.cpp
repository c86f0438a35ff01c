// board-sim's script commands.
#include <gtest/gtest.h>

#include "SimCameraCommand.h"
#include "SimProtocol.h"
#include "SimScript.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The cases compare the fields a line leaves out as well as those it gives, so the default ids,
// names and E5 A5 are pinned here. They also cover hex in either case and a product name whose run
// of blanks shrinks to one.
TEST(SimScript, PlugForms) {
  struct Case {
    const char* line;
    const char* kind;
    uint16_t vendorId, productId;
    uint8_t id0, id1;
    const char* product;
  } cases[] = {
      {"plug hid", "hid", 0x1314, 0x1001, 0xE5, 0xA5, "Simulated HID board"},
      {"plug serial E5 55", "serial", 0x10C4, 0x1320, 0xE5, 0x55, "Simulated serial board"},
      {"plug hid 4242:00ab", "hid", 0x4242, 0x00AB, 0xE5, 0xA5, "Simulated HID board"},
      {"plug serial ABCD:0001 e5 5f", "serial", 0xABCD, 0x0001, 0xE5, 0x5F, "Simulated serial board"},
      {"plug camera 1BCF:2C99", "camera", 0x1BCF, 0x2C99, 0xE5, 0xA5, "USB 2.0 Camera"},
      {"plug camera 1bcf:2c99 HD   Webcam C1", "camera", 0x1BCF, 0x2C99, 0xE5, 0xA5, "HD Webcam C1"},
  };
  for (const Case& c : cases) {
    SimCommand plug = ParseSimCommand(c.line);
    // Must be an ASSERT: an invalid command has a null kind, which the next line would
    // dereference.
    ASSERT_EQ(plug.type, SimCommand::kPlug) << c.line << ": " << plug.error;
    EXPECT_EQ(std::string(plug.kind->name), c.kind) << c.line;
    EXPECT_EQ(plug.vendorId, c.vendorId) << c.line;
    EXPECT_EQ(plug.productId, c.productId) << c.line;
    EXPECT_EQ(plug.id0, c.id0) << c.line;
    EXPECT_EQ(plug.id1, c.id1) << c.line;
    EXPECT_EQ(plug.product, c.product) << c.line;
  }
}

TEST(SimScript, ReportsRawAndRules) {
  SimCommand report = ParseSimCommand("report 81 10 20 30 40 50 60 a1");
  ASSERT_EQ(report.type, SimCommand::kReport);
  EXPECT_EQ(report.bytes, (Bytes{0x81, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xA1}));

  // 64 bytes is the longest raw line accepted; InvalidCommandsSayWhy tries 65.
  std::string line = "raw";
  for (int i = 0; i < 64; ++i) line += " 05";
  SimCommand raw = ParseSimCommand(line);
  ASSERT_EQ(raw.type, SimCommand::kRaw) << raw.error;
  EXPECT_EQ(raw.bytes, Bytes(64, 0x05));

  SimCommand when = ParseSimCommand("when 02 08 D1 send 01 02 03");
  ASSERT_EQ(when.type, SimCommand::kWhen) << when.error;
  EXPECT_EQ(when.bytes, (Bytes{0x02, 0x08, 0xD1}));
  EXPECT_EQ(when.reply, (Bytes{0x01, 0x02, 0x03}));
  EXPECT_FALSE(when.replyRaw);

  // The word raw after send is taken as a flag, not as a byte, so two bytes of reply remain.
  SimCommand whenRaw = ParseSimCommand("when 05 send raw 05 AA");
  ASSERT_EQ(whenRaw.type, SimCommand::kWhen) << whenRaw.error;
  EXPECT_EQ(whenRaw.reply, (Bytes{0x05, 0xAA}));
  EXPECT_TRUE(whenRaw.replyRaw);

  // Blanks around the command don't count.
  SimCommand wait = ParseSimCommand("  wait 250 ");
  ASSERT_EQ(wait.type, SimCommand::kWait);
  EXPECT_EQ(wait.milliseconds, 250);

  EXPECT_EQ(ParseSimCommand("forget").type, SimCommand::kForget);
  EXPECT_EQ(ParseSimCommand("unplug").type, SimCommand::kUnplug);
  EXPECT_EQ(ParseSimCommand("quit").type, SimCommand::kQuit);
  // An empty line and a comment are not errors: both give kNone, which keeps them apart from the
  // kInvalid of a mistyped command.
  EXPECT_EQ(ParseSimCommand("").type, SimCommand::kNone);
  EXPECT_EQ(ParseSimCommand("# a comment").type, SimCommand::kNone);
}

// The text comes back equal because these lines have single blanks between words; ParseSimCommand
// joins the words again rather than keeping the original line.
TEST(SimScript, CameraCommandsTravelAsWritten) {
  for (const char* line : {"spot 10 20", "spot 10.5 20 12", "spots 10 20 30 40", "spots 1 2 3 4 9",
                           "dark", "key front", "key back 100 120", "stall 1500", "fill white",
                           "fill black", "fill noise", "fill scene", "driver", "driver mjpeg",
                           "driver yuyv pad 64 short 3"}) {
    SimCommand c = ParseSimCommand(line);
    EXPECT_EQ(c.type, SimCommand::kCamera) << line;
    EXPECT_EQ(c.camera, line);
  }
  // Five numbers make two spots: 1 2 and 3 4 are the positions and the odd one at the end, 9, is
  // the size. The size check below it stops the test before spots[1] could be read out of range.
  SimCameraCommand spots = ParseSimCameraCommand(simproto::SplitWords("spots 1 2 3 4 9"), 0);
  ASSERT_EQ(spots.spots.size(), 2u);
  EXPECT_EQ(spots.spots[1].x, 3);
  EXPECT_EQ(spots.spots[1].size, 9);
  EXPECT_EQ(ParseSimCameraCommand(simproto::SplitWords("key back"), 0).key, SimCameraCommand::kBack);
  // Here short comes before pad, the reverse of the "driver" line in the list above, so the
  // options are shown to work in either order.
  SimCameraCommand driver = ParseSimCameraCommand(simproto::SplitWords("driver mjpeg short 3 pad 8"), 0);
  EXPECT_TRUE(driver.driver.mjpegOnly);
  EXPECT_EQ(driver.driver.shortEvery, 3);
  EXPECT_EQ(driver.driver.rowPadding, 8);
}

// Besides plain typing errors, the list holds lines that get past one check and fail at the next:
// "plug hid 12:3456" has the colon but too few digits, "plug hid 1314:1001 E5" has good ids but
// only one identification byte, and "wait 10ms" starts with a good number.
TEST(SimScript, InvalidCommandsSayWhy) {
  std::string longReport = "report", longRaw = "raw", longReply = "when 01 send";
  // The comma puts both appends in the loop. 64 bytes is one more than report takes, and a reply
  // without raw has the same limit of 63, so both lines are too long by one.
  for (int i = 0; i < 64; ++i) longReport += " 00", longReply += " 00";
  for (int i = 0; i < 65; ++i) longRaw += " 00";
  const std::string lines[] = {
      "plug",           "plug camera",      "plug camera 1BCF",  "plug mouse",   "plug hid E5",
      "plug hid E5 XY", "plug hid 12:3456", "plug hid 1314:1001 E5", "plug serial E5 A5 00",
      "report",         "report 100",       longReport,          longRaw,        "raw",
      "when 01 02",     "when send 01",     "when 01 send",      "when 01 send raw", longReply,
      "when 0x1 send 01", "forget all",     "wait",              "wait -5",      "wait 10ms",
      "unplug now",     "jump",             "spot",              "spot 1",       "spot 1 2 3 4",
      "spot x 2",       "spot 1 2 0",       "spots 1 2 3",       "dark now",     "key",
      "key middle",     "key front 1",      "stall",             "stall -1",     "fill grey",
      "fill",           "driver h264",      "driver pad",        "driver pad 641", "driver short -1"};
  for (const std::string& line : lines) {
    SimCommand c = ParseSimCommand(line);
    // EXPECT rather than ASSERT lets the loop go on, so one run names all the lines that were
    // wrongly accepted.
    EXPECT_EQ(c.type, SimCommand::kInvalid) << line;
    EXPECT_FALSE(c.error.empty()) << line;
  }
}

}  // namespace
