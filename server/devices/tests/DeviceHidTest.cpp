// HID board: read-length rules, write prefixes, open/close traces, and the device factory.
#include <gtest/gtest.h>

#include <cstring>

#include "DeviceCam.h"
#include "DeviceCom.h"
#include "DeviceHid.h"
#include "DeviceMake.h"
#include "FakeIo.h"
#include "LogText.h"

namespace {

// Drives CDeviceHid through a fake backend: a test queues port results or sets the write result,
// opens and configures a device, then checks both the value it returns and the raw bytes and
// lengths that reached the port. Payload lengths and port lengths differ by a two-byte header,
// which most of the expected numbers rest on. The closing tests leave the port aside and check
// which class the factory picks, how paths are compared, and what raw access returns on a serial
// device.
DeviceRecord HidRecord(int style = 24) {
  DeviceRecord r;
  r.m_nVendorId = 0x1314;
  r.m_nProductId = 0x1001;
  r.m_nKind = kConnHid;
  r.m_nStyle = style;
  r.m_strPath = "/devices/usb1/1-1/1-1:1.0";
  return r;
}

std::vector<uint8_t> Bytes(int count, uint8_t first) {
  std::vector<uint8_t> v;
  for (int i = 0; i < count; ++i) v.push_back(static_cast<uint8_t>(first + i));
  return v;
}

// Member order matters: io is built before scoped takes its address, and scoped is destroyed
// first, so the installed backend is reset to null before io goes away.
class DeviceHidTest : public ::testing::Test {
 protected:
  CFakeIoBackend io;
  ScopedIoBackend scoped{&io};
};

// The result and the copy are separate expectations, because a short read still returns its count
// while the caller's buffer stays as it was.
struct ReadCase {
  const char* name;
  int length;
  FakeHidRead delivered;
  int expectResult;
  bool expectCopied;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of dumping
// the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class HidReadRules : public DeviceHidTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(HidReadRules, CopiesOnlyAFullReport) {
  const ReadCase& c = GetParam();
  io.hid->reads.push_back(c.delivered);
  CDeviceHid dev(HidRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  unsigned char buffer[64];
  // The fill value occurs in none of the payloads below, so a byte that still holds it was not
  // written.
  memset(buffer, 0x5A, sizeof buffer);
  EXPECT_EQ(dev.ReadReport(buffer, c.length), c.expectResult);
  ASSERT_EQ(io.hid->requestedLengths.size(), 1u);
  // The port is asked for the payload plus the two header bytes, so a length of 8 requests 10.
  EXPECT_EQ(io.hid->requestedLengths[0], static_cast<size_t>(c.length) + 2);
  EXPECT_EQ(io.hid->timeouts[0], 500);
  for (int i = 0; i < c.length; ++i) {
    // Payload byte i sits at i + 2 in the delivered report: for the first case buffer[0] must be
    // 0x12, not 0x10.
    uint8_t expected = c.expectCopied ? c.delivered.data[i + 2] : 0x5A;
    EXPECT_EQ(buffer[i], expected) << "byte " << i;
  }
  EXPECT_EQ(buffer[c.length], 0x5A) << "nothing written past the length";
}

// A read counts as full only when the port returns length + 2. For length 8, a count of 10 gives 8
// and copies; a count of 9 is returned as 9 with nothing copied, so a result above zero does not
// by itself mean the buffer was filled.
const ReadCase kReadCases[] = {
    {"FullReportDropsHeader", 8, {10, Bytes(10, 0x10)}, 8, true},
    {"NineBytesForEightLeavesBuffer", 8, {9, Bytes(9, 0x10)}, 9, false},
    {"TimeOutGivesZero", 8, {0, {}}, 0, false},
    {"ErrorPassesThrough", 8, {-1, {}}, -1, false},
    {"LongestPayload", 48, {50, Bytes(50, 0x01)}, 48, true},
    {"ShortReportPassesCount", 20, {12, Bytes(12, 0x30)}, 12, false},
};

INSTANTIATE_TEST_SUITE_P(Hid, HidReadRules, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                           return info.param.name;
                         });

// Access needs Open and then Configure, and ends with Close. The fake counts a close when its port
// is destroyed, so closeCount also shows that the second Close had no port left to release.
TEST_F(DeviceHidTest, NothingWorksBeforeConfigureOrAfterClose) {
  CDeviceHid dev(HidRecord());
  unsigned char buffer[8] = {0};
  EXPECT_EQ(dev.ReadReport(buffer, 8), -1);  // no handle
  ASSERT_TRUE(dev.Open());
  EXPECT_EQ(dev.ReadReport(buffer, 8), -1);  // not configured
  EXPECT_EQ(dev.WriteReport(buffer, 8), -1);
  EXPECT_EQ(dev.ReadRaw(buffer, 8), -1);
  EXPECT_EQ(dev.WriteRaw(buffer, 8), -1);
  dev.Configure();
  // Capturing starts after Open and Configure, so their traces cannot disturb the exact comparison
  // below.
  testing::internal::CaptureStdout();
  dev.Close();
  dev.Close();
  std::string out = Unstamped(testing::internal::GetCapturedStdout());
  EXPECT_EQ(out, "[Server]close hid successfully!\n") << "one close, one trace";
  EXPECT_EQ(dev.ReadReport(buffer, 8), -1);
  EXPECT_EQ(io.hid->closeCount, 1);
  EXPECT_TRUE(io.hid->requestedLengths.empty()) << "the library was never read";
}

// 48 is the longest payload accepted, so 49 is the first refused. With no reads queued the fake
// would answer 0, so the -1 shows that the call was turned down before the port.
TEST_F(DeviceHidTest, OversizedLengthsAreRefused) {
  CDeviceHid dev(HidRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  unsigned char buffer[64] = {0};
  EXPECT_EQ(dev.ReadReport(buffer, 49), -1);
  EXPECT_EQ(dev.WriteReport(buffer, 49), -1);
  EXPECT_EQ(dev.ReadReport(buffer, -1), -1);
  EXPECT_TRUE(io.hid->writes.empty());
}

TEST_F(DeviceHidTest, OpenFailureIsLogged) {
  // Makes the fake's OpenHid return null, as for a board that is not plugged in.
  io.hidPresent = false;
  CDeviceHid dev(HidRecord());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(dev.Open());
  std::string out = Unstamped(testing::internal::GetCapturedStdout());
  EXPECT_NE(out.find("in Open CDeviceHid::Open()\n"), std::string::npos);
  EXPECT_NE(out.find("open hid device failed!"), std::string::npos);
  EXPECT_NE(out.find("out Open CDeviceHid::Open()\n"), std::string::npos);
}

TEST_F(DeviceHidTest, WritePrefixFollowsStyle) {
  // Of the styles listed, only 6 and 7 take 0x10 as the second header byte; the others take 0x08.
  const std::pair<int, uint8_t> rows[] = {{0, 0x08},  {1, 0x08}, {22, 0x08}, {23, 0x08},
                                          {24, 0x08}, {6, 0x10}, {7, 0x10},  {20, 0x08}};
  for (const auto& row : rows) {
    // The fake's state outlives each device in the loop, so old writes must go before the size
    // check below.
    io.hid->writes.clear();
    CDeviceHid dev(HidRecord(row.first));
    ASSERT_TRUE(dev.Open());
    dev.Configure();
    const unsigned char payload[3] = {0xA1, 0xA2, 0xA3};
    // The port reports 5 bytes written, and the caller gets 3 because the header is not counted.
    EXPECT_EQ(dev.WriteReport(payload, 3), 3) << "style " << row.first;
    ASSERT_EQ(io.hid->writes.size(), 1u);
    EXPECT_EQ(io.hid->writes[0], (std::vector<uint8_t>{0x02, row.second, 0xA1, 0xA2, 0xA3}))
        << "style " << row.first;
  }
}

TEST_F(DeviceHidTest, WriteErrorStaysNegative) {
  // -1 is used because the fake reads -2 as a request to report the full length.
  io.hid->writeResult = -1;
  CDeviceHid dev(HidRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  const unsigned char payload[8] = {0};
  // Only the sign is checked, so callers should test for a negative value and not for exactly -1.
  EXPECT_LT(dev.WriteReport(payload, 8), 0);
}

// Raw calls move bytes unchanged: four requested, four returned, with no header dropped on reading
// or added on writing.
TEST_F(DeviceHidTest, RawAccessBypassesTheHeader) {
  io.hid->reads.push_back({4, {1, 2, 3, 4}});
  CDeviceHid dev(HidRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  unsigned char buffer[4] = {0};
  EXPECT_EQ(dev.ReadRaw(buffer, 4), 4);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_EQ(dev.WriteRaw(buffer, 4), 4);
  EXPECT_EQ(io.hid->writes[0], (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Kinds 0 and 4 lie just outside the known range and must give a null pointer, which the test maps
// to an empty name.
TEST(DeviceMakeTest, KindChoosesTheClass) {
  const std::pair<int, const char*> rows[] = {
      {0, nullptr}, {1, "hid"}, {2, "com"}, {3, "cam"}, {4, nullptr}};
  for (const auto& row : rows) {
    DeviceRecord r = HidRecord();
    r.m_nKind = row.first;
    std::unique_ptr<CDeviceBase> dev = CDeviceMake(r);
    std::string made = !dev                                   ? ""
                       : dynamic_cast<CDeviceHid*>(dev.get()) ? "hid"
                       : dynamic_cast<CDeviceCom*>(dev.get()) ? "com"
                       : dynamic_cast<CDeviceCam*>(dev.get()) ? "cam"
                                                              : "?";
    EXPECT_EQ(made, row.second ? row.second : "") << "kind " << row.first;
    if (dev) {
      EXPECT_EQ(dev->Path(), r.m_strPath);
      EXPECT_EQ(dev->Style(), r.m_nStyle);
      EXPECT_EQ(dev->ReadTimeout(), 500);
    }
  }
}

// One path extends the device's path and the other is a prefix of it, so a comparison that stopped
// at the shorter length would fail here.
TEST(DeviceBaseTest, IsSameDeviceComparesWholePath) {
  CDeviceHid dev(HidRecord());
  DeviceRecord same = HidRecord();
  DeviceRecord longer = HidRecord();
  longer.m_strPath += "0";
  DeviceRecord shorter = HidRecord();
  shorter.m_strPath.pop_back();
  EXPECT_TRUE(dev.IsSameDevice(same));
  EXPECT_FALSE(dev.IsSameDevice(longer));
  EXPECT_FALSE(dev.IsSameDevice(shorter));
}

TEST(DeviceBaseTest, BaseRawAccessFails) {
  DeviceRecord r = HidRecord();
  r.m_nKind = kConnCp210x;
  CDeviceCom dev(r);
  unsigned char buffer[4] = {0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(dev.WriteRaw(buffer, 4), -1);
  // Capturing ends here, so anything ReadRaw prints is not checked.
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), "base.........\n");
  EXPECT_EQ(dev.ReadRaw(buffer, 4), -1);
}

}  // namespace
