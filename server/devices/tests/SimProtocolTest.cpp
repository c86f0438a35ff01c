// The board-sim line protocol helpers.
#include <gtest/gtest.h>

#include "SimProtocol.h"

namespace {

// Space, equals sign and newline separate words, fields and lines, so none may remain in an
// encoded value. The percent sign introduces an escape and must itself survive, as must empty and
// non-ASCII text.
TEST(SimProtocol, ValuesSurviveEncoding) {
  const std::string texts[] = {"USB 2.0 Camera", "/devices/sim/usb1/1-1:1.0", "a=b%c", "",
                               "\xE4\xB8\xAD"};
  for (const std::string& t : texts) {
    std::string encoded = simproto::EncodeValue(t);
    EXPECT_EQ(encoded.find_first_of(" =\n"), std::string::npos) << t;
    EXPECT_EQ(simproto::DecodeValue(encoded), t);
  }
}

TEST(SimProtocol, FieldsRoundTrip) {
  std::map<std::string, std::string> fields = {
      {"action", "add"}, {"product", "USB 2.0 Camera"}, {"dev", "3"}};
  std::string line = "event " + simproto::FormatFields(fields);
  // Index 1 skips the leading word "event".
  EXPECT_EQ(simproto::ParseFields(simproto::SplitWords(line), 1), fields);
}

// Parsing accepts either case and a single digit, so "0" becomes 0x00. It refuses "100" as too
// large for a byte, "G1" as not hexadecimal, and an empty word.
TEST(SimProtocol, HexBytes) {
  const uint8_t data[] = {0x02, 0x08, 0xCE, 0x00};
  EXPECT_EQ(simproto::HexBytes(data, 4), "02 08 CE 00");
  std::vector<uint8_t> out;
  EXPECT_TRUE(simproto::ParseHexBytes({"report", "e5", "A5", "0"}, 1, &out));
  EXPECT_EQ(out, (std::vector<uint8_t>{0xE5, 0xA5, 0x00}));
  const std::vector<std::vector<std::string>> bad = {{"x", "100"}, {"x", "G1"}, {"x", ""}};
  for (const auto& words : bad) EXPECT_FALSE(simproto::ParseHexBytes(words, 1, &out)) << words[1];
}

// The unfinished tail stays in the buffer, to be completed by the next read.
TEST(SimProtocol, LinesSplitAtLineEnds) {
  std::string buffer = "hello board-sim 1\r\nevent a=b\nparti";
  auto lines = simproto::TakeLines(&buffer);
  EXPECT_EQ(lines, (std::vector<std::string>{"hello board-sim 1", "event a=b"}));
  EXPECT_EQ(buffer, "parti");
}

}  // namespace
