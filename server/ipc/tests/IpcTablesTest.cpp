// The request table and the message checker, without sockets.
#include <gtest/gtest.h>

#include <climits>

#include "IpcRequests.h"
#include "IpcWire.h"
#include "RawIpcClient.h"

using ipcreq::Topic;

// The match is on case and whole length: "orient" and "Orient " with a trailing space are both
// Unknown, as is the empty name.
TEST(IpcRequests, TopicsAreExactNames) {
  EXPECT_EQ(ipcreq::TopicFromName("Orient"), Topic::Orient);
  EXPECT_EQ(ipcreq::TopicFromName("CAMVIEWER"), Topic::CamViewer);
  EXPECT_EQ(ipcreq::TopicFromName("PENSET"), Topic::PenSet);
  EXPECT_EQ(ipcreq::TopicFromName("orient"), Topic::Unknown);
  EXPECT_EQ(ipcreq::TopicFromName("Orient "), Topic::Unknown);
  EXPECT_EQ(ipcreq::TopicFromName(""), Topic::Unknown);
}

// A sign is read and text after the digits is ignored, so "20pts" gives 20. Whitespace is not
// skipped, which makes " 9" count as 0, the same as text without a number. Numbers too large for
// an int stop at INT_MAX or INT_MIN instead of wrapping.
TEST(IpcRequests, ParseCountReadsLeadingNumberOrZero) {
  const struct {
    const char* item;
    int count;
  } cases[] = {
      {"9", 9},       {"+12", 12},          {"-1", -1},          {"20pts", 20},
      {"abc", 0},     {"", 0},              {" 9", 0},           {"-", 0},
      {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ipcreq::ParseCount(c.item), c.count) << c.item;
}

// Accepting a start and issuing a command are separate results: "auto4" is accepted but commands
// nothing, while Orient "26" is refused outright. Orient takes 25 but neither 0 nor 26. SideKey
// turns a positive count into command 2 with that value, and zero, negative or unreadable items
// into command 3 with value 0.
TEST(IpcRequests, StartTable) {
  const struct {
    Topic topic;
    const char* item;
    bool accept;
    bool command;
    int number;
    int value;
  } cases[] = {
      {Topic::Orient, "9", true, true, 1, 9},
      {Topic::Orient, "25", true, true, 1, 25},
      {Topic::Orient, "26", false, false, 0, 0},
      {Topic::Orient, "0", false, false, 0, 0},
      {Topic::Orient, "-4", false, false, 0, 0},
      {Topic::Orient, "nine", false, false, 0, 0},
      {Topic::SideKey, "0", true, true, 3, 0},
      {Topic::SideKey, "-1", true, true, 3, 0},
      {Topic::SideKey, "x", true, true, 3, 0},
      {Topic::SideKey, "4", true, true, 2, 4},
      {Topic::PenSet, "PENSET", true, true, 4, 0},
      {Topic::SetSpeed, "7", true, true, 12, 7},
      {Topic::SetSpeed, "fast", true, true, 12, 0},
      {Topic::DriversSet, "save", true, true, 5, 0},
      {Topic::DriversSet, "data", true, true, 6, 1},
      {Topic::DriversSet, "auto0", true, true, 7, 0},
      {Topic::DriversSet, "auto3", true, true, 7, 3},
      {Topic::DriversSet, "auto4", true, false, 0, 0},
      {Topic::DriversSet, "data2", true, false, 0, 0},
      {Topic::CamViewer, "x", true, false, 0, 0},
  };
  for (const auto& c : cases) {
    const ipcreq::WorkRequest r = ipcreq::StartRequest(c.topic, c.item);
    SCOPED_TRACE(c.item);
    EXPECT_EQ(r.accept, c.accept);
    EXPECT_EQ(r.command, c.command);
    // Number and value matter only when a command is expected; the zeros in the other rows are
    // fillers.
    if (c.command) {
      EXPECT_EQ(r.number, c.number);
      EXPECT_EQ(r.value, c.value);
    }
  }
  // The echo flag is checked apart from the table: "auto1" sets it and "auto2" does not, although
  // both are accepted as command 7.
  EXPECT_TRUE(ipcreq::StartRequest(Topic::DriversSet, "auto1").echoAuto1);
  EXPECT_FALSE(ipcreq::StartRequest(Topic::DriversSet, "auto2").echoAuto1);
}

// Stopping Orient or SideKey gives command 0 0 whatever the item's count. Stopping "data" gives 6
// 0, the counterpart of the 6 1 that its start gives. The remaining rows expect no command.
TEST(IpcRequests, StopTable) {
  const struct {
    Topic topic;
    const char* item;
    bool command;
    int number;
    int value;
  } cases[] = {
      {Topic::Orient, "9", true, 0, 0},      {Topic::SideKey, "-1", true, 0, 0},
      {Topic::DriversSet, "data", true, 6, 0}, {Topic::DriversSet, "save", false, 0, 0},
      {Topic::PenSet, "PENSET", false, 0, 0},  {Topic::SetSpeed, "3", false, 0, 0},
  };
  for (const auto& c : cases) {
    const ipcreq::WorkRequest r = ipcreq::StopRequest(c.topic, c.item);
    SCOPED_TRACE(c.item);
    // A stop is accepted in every row, even where no command follows from it.
    EXPECT_TRUE(r.accept);
    EXPECT_EQ(r.command, c.command);
    if (c.command) {
      EXPECT_EQ(r.number, c.number);
      EXPECT_EQ(r.value, c.value);
    }
  }
}

namespace {
// Takes ints so that the rows can mix numbers and characters without casts; only the low eight
// bits of each are kept.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}
}  // namespace

// Each row gives the checker the bytes received so far. Incomplete means that more bytes could
// still finish the message, Invalid that none could, and Complete comes with the message's length,
// for example 1 + 4 + 6 = 11 for connect with "Orient".
TEST(IpcWire, ChecksClientMessages) {
  using ipcwire::Check;
  // The first limit bounds strings and the second a poke's data, so 16 characters pass and 17
  // fail, and 33 data bytes are one too many.
  const ipcwire::Limits limits{16, 32};
  // A whole poke is code 3, the item with its length, a format byte, then the data with its
  // length: 1 + 4 + 2 + 1 + 4 + 2 = 14 bytes.
  std::vector<std::uint8_t> poke = RawIpcClient::Message(3, "it");
  poke.push_back(20);
  RawIpcClient::PutLe32(poke, 2);
  poke.push_back('a');
  poke.push_back('b');
  // Ends right after a data length of 33. It must come out Invalid and not Incomplete, which shows
  // that an oversized length is refused before any of the data arrives.
  std::vector<std::uint8_t> bigPoke = RawIpcClient::Message(3, "it");
  bigPoke.push_back(20);
  RawIpcClient::PutLe32(bigPoke, 33);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // True while the connection has not yet sent its connect message: a start is then refused, and
    // once it is false a second connect is refused.
    bool first;
    Check check;
    std::size_t length;
  } cases[] = {
      {"connect", RawIpcClient::Message(10, "Orient"), true, Check::Complete, 11},
      {"connect cut", Bytes({10, 6, 0, 0, 0, 'O'}), true, Check::Incomplete, 0},
      {"length cut", Bytes({10, 6, 0}), true, Check::Incomplete, 0},
      {"empty", {}, true, Check::Incomplete, 0},
      {"bogus length", Bytes({10, 0xF0, 0xFF, 0xFF, 0xFF}), true, Check::Invalid, 0},
      {"string at limit", RawIpcClient::Message(4, std::string(16, 'x')), false, Check::Complete, 21},
      {"string over limit", RawIpcClient::Message(4, std::string(17, 'x')), false, Check::Invalid, 0},
      {"connect twice", RawIpcClient::Message(10, "Orient"), false, Check::Invalid, 0},
      {"start before connect", RawIpcClient::Message(4, "9"), true, Check::Invalid, 0},
      {"start advise", RawIpcClient::Message(4, "9"), false, Check::Complete, 6},
      {"disconnect", Bytes({11}), false, Check::Complete, 1},
      {"request", Bytes({2, 1, 0, 0, 0, 'a', 1}), false, Check::Complete, 7},
      {"request without format", Bytes({2, 1, 0, 0, 0, 'a'}), false, Check::Incomplete, 0},
      {"poke", poke, false, Check::Complete, poke.size()},
      {"poke data over limit", bigPoke, false, Check::Invalid, 0},
      {"reply code", Bytes({8, 0, 0, 0, 0}), false, Check::Invalid, 0},
      {"fail code", Bytes({9}), false, Check::Invalid, 0},
      {"unknown code", Bytes({200}), false, Check::Invalid, 0},
  };
  for (const auto& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(ipcwire::CheckClientMessage(c.bytes.data(), c.bytes.size(), c.first, limits, length),
              c.check)
        << c.name;
    // The length is compared only for complete messages, so the zeros in the other rows are not
    // expectations.
    if (c.check == Check::Complete) {
      EXPECT_EQ(length, c.length) << c.name;
    }
  }
}

// Both messages take 1 + 4 + 1 = 6 bytes. The reported length must be 6 and not 12, because that
// is where the second message begins.
TEST(IpcWire, CompleteMessageFollowedByMoreBytesReportsItsOwnLength) {
  std::vector<std::uint8_t> two = RawIpcClient::Message(4, "9");
  const auto second = RawIpcClient::Message(7, "9");
  two.insert(two.end(), second.begin(), second.end());
  std::size_t length = 0;
  EXPECT_EQ(ipcwire::CheckClientMessage(two.data(), two.size(), false, {}, length),
            ipcwire::Check::Complete);
  EXPECT_EQ(length, 6u);
}
