// The identification exchange of provisional style codes, on a scripted device.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "DeviceBase.h"

namespace {

// Checks how Identify turns a provisional style code into a final style and a hardware-key flag. A
// scripted device hands out queued replies and records each request, so a test can compare the
// outcome with the number of exchanges it took. Byte 0 of a reply selects the family and byte 1
// the key flag, and for code 24 byte 1 can also change the style. The count is kept apart from the
// bytes so that short and failed reads can be scripted.
struct Reply {
  int count;
  std::vector<uint8_t> bytes;
};

class CScriptedDevice : public CDeviceBase {
 public:
  CScriptedDevice(int style, std::deque<Reply> replies, bool hardwareKeys = false)
      : CDeviceBase(Record(style)), m_Replies(std::move(replies)) {
    // Assigned in the body because a base class member cannot appear in this constructor's
    // initializer list.
    m_bHadHand = hardwareKeys;
  }
  // Static because it builds the argument for the base constructor, before this object's own
  // members exist.
  static DeviceRecord Record(int style) {
    DeviceRecord r;
    r.m_nStyle = style;
    return r;
  }
  bool Open() override { return true; }
  bool Configure() override { return true; }
  void Close() override {}
  // Copies no more than the caller's length but returns the scripted count unchanged, so the two
  // may disagree on purpose. Bytes beyond the scripted ones are left as the caller had them.
  int ReadReport(unsigned char* buffer, int length) override {
    ++reads;
    // Past the script the board keeps answering something no table knows.
    Reply r = m_Replies.empty() ? Reply{8, {0x11, 0x22}} : m_Replies.front();
    if (!m_Replies.empty()) m_Replies.pop_front();
    for (int i = 0; i < length && i < static_cast<int>(r.bytes.size()); ++i) buffer[i] = r.bytes[i];
    return r.count;
  }
  int WriteReport(const unsigned char* buffer, int length) override {
    writes.emplace_back(buffer, buffer + length);
    return length;
  }
  int reads = 0;
  std::vector<std::vector<uint8_t>> writes;

 private:
  std::deque<Reply> m_Replies;
};

// Builds a full reply of 8 bytes in which only the first two carry information.
Reply R(uint8_t b0, uint8_t b1) { return Reply{8, {b0, b1, 0, 0, 0, 0, 0, 0}}; }

struct IdentifyCase {
  const char* name;
  int style;
  std::deque<Reply> replies;
  bool expectResult;
  int expectStyle;
  bool expectKeys;
  int expectReads;
};

void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class IdentifyTable : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyTable, ResolvesStyleAndKeys) {
  const IdentifyCase& c = GetParam();
  // Start with the key flag set so that clearing it is visible.
  CScriptedDevice dev(c.style, c.replies, true);
  EXPECT_EQ(dev.Identify(), c.expectResult);
  EXPECT_EQ(dev.Style(), c.expectStyle);
  // The key flag has no checked meaning after a failure, so expectKeys is ignored in the rows that
  // give up.
  if (c.expectResult) {
    EXPECT_EQ(dev.HasHardwareKeys(), c.expectKeys);
  }
  EXPECT_EQ(dev.reads, c.expectReads);
  const std::vector<uint8_t> start = {0xCE, 0, 0, 0, 0, 0, 0, 0};
  // Each read must be preceded by its own start request, so the number of writes equals the number
  // of reads, including retries.
  ASSERT_EQ(static_cast<int>(dev.writes.size()), c.expectReads);
  for (const auto& w : dev.writes) EXPECT_EQ(w, start);
}

// Unknown or short replies lead to another exchange, while a negative count ends the attempt. In
// ShortReplyAsksAgain the first reply holds two known bytes but a count of 5, so it is ignored,
// and the third reply settles style 19. In UnknownByte1KeepsFamilyChange, 0xE5 already turns 22
// into 0; the second reply's 0xC8 then no longer makes it 2, and only its 0x55 sets the key flag.
const IdentifyCase kCases[] = {
    {"FinalCodeNeedsNoExchange", 19, {}, true, 19, false, 0},
    {"Code22FamilyE5NoKeys", 22, {R(0xE5, 0xEF)}, true, 0, false, 1},
    {"Code22FamilyC8Keys", 22, {R(0xC8, 0x55)}, true, 2, true, 1},
    {"Code23FamilyE6", 23, {R(0xE6, 0xED)}, true, 1, true, 1},
    {"Code23FamilyC8", 23, {R(0xC8, 0xDD)}, true, 4, false, 1},
    {"Code24A5IsETPDWithKeys", 24, {R(0xE5, 0xA5)}, true, 20, true, 1},
    {"Code24AFIsETPDWithoutKeys", 24, {R(0xEA, 0xAF)}, true, 20, false, 1},
    {"Code24_55IsETPWithKeys", 24, {R(0xE5, 0x55)}, true, 19, true, 1},
    {"Code24_5FIsETPWithoutKeys", 24, {R(0xEC, 0x5F)}, true, 19, false, 1},
    {"Code24OtherKnownByte1Stays24", 24, {R(0xE5, 0xCC)}, true, 24, true, 1},
    {"Code24FamilyC8KeepsCode", 24, {R(0xC8, 0xCA)}, true, 24, true, 1},
    {"UnknownByte0AsksAgain", 24, {R(0x00, 0x55), R(0xE5, 0xA5)}, true, 20, true, 2},
    {"ShortReplyAsksAgain",
     24,
     {Reply{5, {0xE5, 0xA5}}, Reply{0, {}}, R(0xE8, 0x55)},
     true,
     19,
     true,
     3},
    {"UnknownByte1KeepsFamilyChange", 22, {R(0xE5, 0x77), R(0xC8, 0x55)}, true, 0, true, 2},
    {"ReadErrorGivesUp", 24, {R(0x00, 0x00), Reply{-1, {}}}, false, 24, false, 2},
    {"NeverKnownGivesUp", 24, {}, false, 24, false, CDeviceBase::kIdentifyMaxExchanges},
};

INSTANTIATE_TEST_SUITE_P(Identify, IdentifyTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IdentifyCase>& info) {
                           return info.param.name;
                         });

// Every byte of the two tables, each in a reply that the other table accepts.
TEST(IdentifyTables, FirstByteFamilies) {
  const std::pair<uint8_t, int> rows[] = {{0xE5, 0}, {0xE6, 0}, {0xE8, 0}, {0xE9, 0},
                                          {0xEA, 0}, {0xEC, 0}, {0xC8, 2}};
  for (const auto& row : rows) {
    // 0xEF is a known second byte, so the result depends on the first byte alone. Starting from
    // 22, 0xC8 gives 2 and the other families give 0.
    CScriptedDevice dev(22, {R(row.first, 0xEF)});
    EXPECT_TRUE(dev.Identify()) << std::hex << int(row.first);
    EXPECT_EQ(dev.Style(), row.second) << std::hex << int(row.first);
  }
}

TEST(IdentifyTables, SecondByteKeyFlags) {
  const std::pair<uint8_t, bool> rows[] = {
      {0xEF, false}, {0xED, true},  {0xCE, true}, {0xDD, false}, {0xCC, true}, {0xCA, true},
      {0xDA, false}, {0x5F, false}, {0x55, true}, {0xAF, false}, {0xA5, true}};
  for (const auto& row : rows) {
    // The flag starts as the opposite of the expected value, so a row passes only if Identify
    // really sets it.
    CScriptedDevice dev(23, {R(0xE9, row.first)}, !row.second);
    EXPECT_TRUE(dev.Identify()) << std::hex << int(row.first);
    EXPECT_EQ(dev.HasHardwareKeys(), row.second) << std::hex << int(row.first);
  }
}

// A negative count on the first read must end the attempt at once and leave a trace.
TEST(IdentifyBounds, GoneBoardPrintsQuit) {
  CScriptedDevice dev(24, {Reply{-1, {}}});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(dev.Identify());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("quit\n"), std::string::npos);
}

TEST(IdentifyBounds, EndlessUnknownRepliesAreLogged) {
  // With an empty script each read gets the unknown fallback reply, so only the exchange limit can
  // end the loop.
  CScriptedDevice dev(24, {});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(dev.Identify());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("board not identified"), std::string::npos) << out;
  EXPECT_EQ(dev.reads, CDeviceBase::kIdentifyMaxExchanges);
}

}  // namespace
