// Serial boards: control-flag mapping, and the read/write path over a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Cp210xHid.h"
#include "DeviceCom.h"
#include "FakeIo.h"
#include "SerialPort.h"
#include "LogText.h"

namespace {

// One control word before and after the mapping; the numbers are termios c_cflag bits as Linux
// lays them out.
struct FlagCase {
  uint32_t current;
  uint32_t expected;
};

// The expected word clears CSIZE, CSTOPB, PARENB, PARODD and CRTSCTS, then sets 0x8B0, which is
// CS8 (0x30), CREAD (0x80) and CLOCAL (0x800). For 0x100F nothing is cleared, and OR-ing gives
// 0x18BF. The all-ones row shows every bit that must go: 0x80000000, 0x300 and 0x40.
TEST(ControlFlags, ConfigureMaskKeepsOtherBits) {
  const FlagCase cases[] = {
      {0x00000000u, 0x000008B0u},
      {0x0000052Du,
       0x00000CBDu},  // B9600 | CS7 | PARENB | HUPCL: size and parity replaced, rest kept
      {0x800003F0u, 0x000008B0u},  // flow control, parity, 2 stop bits all go
      {0x0000100Fu, 0x000018BFu},  // speed bits stay
      {0xFFFFFFFFu, 0x7FFFFCBFu},
  };
  for (const FlagCase& c : cases)
    EXPECT_EQ(CDeviceCom::ControlFlagsFor(c.current), c.expected) << std::hex << c.current;
}

TEST(ControlFlags, ConfiguredWordGives57600EightNOneRaw) {
  struct termios tio;
  memset(&tio, 0, sizeof tio);
  tio.c_lflag = ICANON | ECHO | ISIG;
  tio.c_iflag = ICRNL | IXON;
  const uint32_t flags =
      CDeviceCom::ControlFlagsFor(CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | B9600);
  // The flag word still carries B9600 here, so the speeds checked below must come from the second
  // argument.
  ASSERT_TRUE(serialport::TermiosFromControlFlags(flags, 57600, &tio));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(tio.c_cflag & CREAD);
  EXPECT_TRUE(tio.c_cflag & CLOCAL);
  EXPECT_FALSE(tio.c_cflag & (PARENB | PARODD | CSTOPB | CRTSCTS));
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B57600));
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B57600));
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(tio.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(serialport::ControlFlagsFromTermios(tio) & (CSIZE | CREAD | CLOCAL),
            static_cast<uint32_t>(CS8 | CREAD | CLOCAL));
}

// The flag word is one the mapping itself produces, which leaves the speed as the reason for
// refusal: termios has no constant for 12345 baud.
TEST(ControlFlags, UnknownSpeedIsRefused) {
  struct termios tio;
  memset(&tio, 0, sizeof tio);
  EXPECT_FALSE(serialport::TermiosFromControlFlags(0x8B0, 12345, &tio));
}

// A pseudo-terminal standing in for a USB-serial bridge; the master end is the board.
class PtyBoard {
 public:
  // A gtest ASSERT cannot be used in a constructor, so a failure leaves m_strSlave empty and SetUp
  // checks for that. The slave can be opened once grantpt and unlockpt have succeeded. ptsname
  // returns a static buffer, hence the immediate copy.
  PtyBoard() {
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_nMaster >= 0 && grantpt(m_nMaster) == 0 && unlockpt(m_nMaster) == 0)
      m_strSlave = ptsname(m_nMaster);
  }
  ~PtyBoard() { Unplug(); }
  const std::string& Slave() const { return m_strSlave; }
  // A failed ASSERT returns from this method alone; the calling test runs on.
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(m_nMaster, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Collects up to count bytes and gives up after five seconds of silence, so a missing command
  // makes a test fail instead of hang. The result may be shorter than count.
  std::vector<uint8_t> Receive(size_t count) {
    std::vector<uint8_t> got;
    while (got.size() < count) {
      pollfd pfd{m_nMaster, POLLIN, 0};
      if (poll(&pfd, 1, 5000) <= 0) break;
      uint8_t buf[64];
      ssize_t n = read(m_nMaster, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  // Closing the master hangs up the slave side. Setting -1 lets the destructor call this again
  // without closing a reused descriptor.
  void Unplug() {
    if (m_nMaster >= 0) close(m_nMaster);
    m_nMaster = -1;
  }

 private:
  int m_nMaster = -1;
  std::string m_strSlave;
};

// Style 24 is just the starting value; the identification test expects the board's answer to
// replace it.
DeviceRecord SerialRecord() {
  DeviceRecord r;
  r.m_nVendorId = 0x10C4;
  r.m_nProductId = 0x1320;
  r.m_nKind = kConnCp210x;
  r.m_nBaudRate = 57600;
  r.m_nStyle = 24;
  r.m_strPath = "/devices/usb1/1-2/1-2:1.0";
  return r;
}

// The order of the members matters: scoped holds a pointer to io and is destroyed before it.
class SerialPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(board.Slave().empty());
    io.ttyPath = board.Slave();
  }
  PtyBoard board;
  CFakeIoBackend io;
  ScopedIoBackend scoped{&io};
};

TEST_F(SerialPtyTest, ConfigureSetsTheLine) {
  CDeviceCom dev(SerialRecord());
  ASSERT_TRUE(dev.Open());
  ASSERT_TRUE(dev.Configure());
  // Line settings belong to the terminal and not to a descriptor, so a second descriptor sees what
  // Configure set through the first.
  int fd = open(board.Slave().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  struct termios tio;
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  close(fd);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(tio.c_cflag & CREAD);
  EXPECT_TRUE(tio.c_cflag & CLOCAL);
  EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_EQ(cfgetispeed(&tio), static_cast<speed_t>(B57600));
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
}

// The report comes as 2 + 3 + 3 bytes with 30 ms gaps, so a ReadReport that returned after the
// first chunk would give 2 instead of 8.
TEST_F(SerialPtyTest, ReportArrivingInPiecesIsAssembled) {
  CDeviceCom dev(SerialRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  std::thread sender([this] {
    board.Send({0xE5, 0xA5});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    board.Send({0x01, 0x02, 0x03});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    board.Send({0x04, 0x05, 0x06});
  });
  unsigned char buffer[8] = {0};
  int n = dev.ReadReport(buffer, 8);
  // Join before the ASSERT: leaving the test with a joinable thread would terminate the whole
  // program.
  sender.join();
  ASSERT_EQ(n, 8);
  const unsigned char expected[8] = {0xE5, 0xA5, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(memcmp(buffer, expected, 8), 0);
}

// Silence gives 0, while three bytes followed by silence give 3 and stay in the buffer, so the
// caller can tell an idle board from a cut report.
TEST_F(SerialPtyTest, SilenceTimesOutAndAFragmentIsCounted) {
  CDeviceCom dev(SerialRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  unsigned char buffer[8] = {0};
  EXPECT_EQ(dev.ReadReport(buffer, 8), 0);
  board.Send({0x11, 0x22, 0x33});
  EXPECT_EQ(dev.ReadReport(buffer, 8), 3);
  EXPECT_EQ(buffer[2], 0x33);
}

TEST_F(SerialPtyTest, HangUpGivesMinusOne) {
  CDeviceCom dev(SerialRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  board.Unplug();
  unsigned char buffer[8] = {0};
  EXPECT_EQ(dev.ReadReport(buffer, 8), -1);
}

TEST_F(SerialPtyTest, IdentifiesOverTheLine) {
  CDeviceCom dev(SerialRecord());
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  std::vector<uint8_t> command;
  // The responder waits for the whole eight-byte command before answering. It writes command,
  // which the test must not read until after the join.
  std::thread responder([&] {
    command = board.Receive(8);
    board.Send({0xE5, 0x55, 0, 0, 0, 0, 0, 0});
  });
  EXPECT_TRUE(dev.Identify());
  responder.join();
  EXPECT_EQ(command, (std::vector<uint8_t>{0xCE, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dev.Style(), 19);
  EXPECT_TRUE(dev.HasHardwareKeys());
}

// A closed port gives -2 for a read but -1 for a write, and a read after Close is refused like one
// before Open. The trace lines must appear in the order of the calls.
TEST_F(SerialPtyTest, ClosedPortRefusesWithTraces) {
  CDeviceCom dev(SerialRecord());
  unsigned char buffer[8] = {0};
  testing::internal::CaptureStdout();
  EXPECT_EQ(dev.ReadReport(buffer, 8), -2);
  EXPECT_EQ(dev.WriteReport(buffer, 8), -1);
  ASSERT_TRUE(dev.Open());
  dev.Configure();
  dev.Close();
  EXPECT_EQ(dev.ReadReport(buffer, 8), -2);
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()),
            "[Server]can not read:com not open or init\n"
            "[Server]can not write:com not open or init\n"
            "[Server].........com closed!\n"
            "[Server]can not read:com not open or init\n");
}

// Both an unset path and a path that cannot be opened must end in a null handle.
TEST(SerialOpen, NoBridgeNoHandle) {
  CFakeIoBackend io;
  ScopedIoBackend scoped(&io);
  EXPECT_EQ(cphid::cp210x_open(0x10C4, 0x1320, 0), nullptr);
  io.ttyPath = "/nonexistent/tty";
  EXPECT_EQ(cphid::cp210x_open(0x10C4, 0x1320, 0), nullptr);
}

}  // namespace
