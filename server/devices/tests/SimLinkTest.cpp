// The simulator link on a socket pair: events, HID reports both ways, and boards that vanish.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "SimLink.h"
#include "SimProtocol.h"

namespace {

// The link is handed fds[0] and the test plays the simulator on fds[1]. TearDown closes just the
// simulator's end, and only if a test has not closed it already.
class SimLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    link = std::make_unique<CSimLink>(fds[0]);
  }
  void TearDown() override {
    link.reset();
    if (fds[1] >= 0) close(fds[1]);
  }
  void Send(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Next event, waiting generously: the link's reader thread delivers it.
  SimFields NextEvent() {
    SimFields f;
    EXPECT_EQ(link->WaitEvent(5000, &f), 1);
    return f;
  }
  // Reads one byte at a time so that nothing after the newline is consumed. Five silent seconds or
  // a closed peer end the line early, and the caller gets what had arrived.
  std::string ReceiveLine() {
    std::string text;
    char c;
    pollfd pfd{fds[1], POLLIN, 0};
    while (poll(&pfd, 1, 5000) > 0 && read(fds[1], &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  // Consumes the add event as well, so the device is known to the link on return and the next
  // NextEvent belongs to the test.
  void PlugHid(int dev, const char* path) {
    Send("event action=add subsystem=usb devtype=usb_interface devpath=" + std::string(path) +
         " idVendor=1314 idProduct=1001 kind=hid dev=" + std::to_string(dev));
    NextEvent();
  }

  int fds[2] = {-1, -1};
  std::unique_ptr<CSimLink> link;
};

TEST_F(SimLinkTest, EventsAndPresentDevices) {
  Send("hello board-sim 1");
  Send(
      "event action=add subsystem=usb devtype=usb_interface devpath=/d/1-1:1.0 "
      "product=USB%202.0%20Camera dev=1");
  // The greeting sent first produces no event, so the first one delivered is the add.
  SimFields ev = NextEvent();
  EXPECT_EQ(ev["action"], "add");
  EXPECT_EQ(ev["product"], "USB 2.0 Camera");
  auto present = link->Present("usb");
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(present[0].count("action"), 0u) << "an enumerated device has no action";
  EXPECT_TRUE(link->Present("video4linux").empty());
  Send("event action=remove subsystem=usb devtype=usb_interface devpath=/d/1-1:1.0 dev=1");
  EXPECT_EQ(NextEvent()["action"], "remove");
  EXPECT_TRUE(link->Present("usb").empty());
  SimFields none;
  // A zero timeout polls the queue; 0 means that nothing is waiting.
  EXPECT_EQ(link->WaitEvent(0, &none), 0);
}

TEST_F(SimLinkTest, HidReportsBothWays) {
  EXPECT_EQ(link->OpenHid(0x1314, 0x1001), -1) << "nothing plugged";
  PlugHid(4, "/d/1-1:1.0");
  EXPECT_EQ(link->OpenHid(0x1314, 0x1002), -1) << "other ids";
  int dev = link->OpenHid(0x1314, 0x1001);
  // The handle is the dev number from the event, and the same number labels the write and input
  // lines.
  ASSERT_EQ(dev, 4);
  const uint8_t command[] = {0x02, 0x08, 0xCE, 0x00};
  EXPECT_EQ(link->WriteHid(dev, command, sizeof command), 4);
  EXPECT_EQ(ReceiveLine(), "write 4 02 08 CE 00");
  // Ten bytes, matching the read length below.
  Send("input 4 02 08 E5 A5 00 00 00 00 00 00");
  uint8_t buffer[16] = {0};
  EXPECT_EQ(link->ReadHid(dev, buffer, 10, 5000), 10);
  EXPECT_EQ(buffer[2], 0xE5);
  EXPECT_EQ(buffer[3], 0xA5);
  EXPECT_EQ(link->ReadHid(dev, buffer, 10, 0), 0) << "nothing more";
  // The malformed line must vanish whole: the next read gets the report after it, three bytes cut
  // to the two requested.
  Send("input 4 02 08 zz");  // malformed: dropped
  Send("input 4 01 02 03");
  EXPECT_EQ(link->ReadHid(dev, buffer, 2, 5000), 2) << "a report longer than the read is cut";
  link->CloseHid(dev);
}

// The removal races with the reads, so the loop allows up to 100 reads of 100 ms each before the
// test fails. Once the board is gone, writes must fail too.
TEST_F(SimLinkTest, BoardVanishingDuringARead) {
  PlugHid(1, "/d/1-1:1.0");
  int dev = link->OpenHid(0x1314, 0x1001);
  ASSERT_GE(dev, 0);
  std::thread unplug([this] {
    Send("event action=remove subsystem=usb devtype=usb_interface devpath=/d/1-1:1.0 dev=1");
  });
  uint8_t buffer[10];
  int n = 0;
  // Reads return 0 until the removal has been taken in, then -1.
  for (int i = 0; i < 100 && n == 0; ++i) n = link->ReadHid(dev, buffer, 10, 100);
  unplug.join();
  EXPECT_EQ(n, -1);
  EXPECT_EQ(link->WriteHid(dev, buffer, 2), -1);
  link->CloseHid(dev);
}

// A closed socket must look like each board being unplugged: one remove event for each of the two
// devices. Only after those does WaitEvent return -1, which differs from the 0 of a timeout.
TEST_F(SimLinkTest, SimulatorGoneUnplugsEverything) {
  PlugHid(1, "/d/1-1:1.0");
  Send(
      "event action=add subsystem=usb devtype=usb_interface devpath=/d/1-2:1.0 idVendor=10c4 "
      "idProduct=1320 "
      "kind=serial dev=2 tty=/dev/pts/77");
  NextEvent();
  EXPECT_EQ(link->FindTty(0x10C4, 0x1320), "/dev/pts/77");
  int dev = link->OpenHid(0x1314, 0x1001);
  close(fds[1]);
  // Keeps TearDown from closing the descriptor a second time.
  fds[1] = -1;
  SimFields a = NextEvent(), b = NextEvent();
  EXPECT_EQ(a["action"], "remove");
  EXPECT_EQ(b["action"], "remove");
  SimFields none;
  EXPECT_EQ(link->WaitEvent(5000, &none), -1);
  uint8_t buffer[10];
  EXPECT_EQ(link->ReadHid(dev, buffer, 10, 5000), -1);
  EXPECT_EQ(link->FindTty(0x10C4, 0x1320), "");
  link->CloseHid(dev);
}

}  // namespace
