// The arrival monitor's logic on plain event records, with a scripted board and application.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <thread>

#include "FakeBoardApp.h"
#include "FakeIo.h"
#include "ZynBoardNotifyLinux.h"
#include "LogText.h"

namespace {

// Two interfaces of one USB device: the paths differ in the interface number alone. One plug
// therefore brings two "add" events, and these paths are the keys by which the monitor remembers
// what its scan has listed.
const char* kIf0 = "/devices/pci0000:00/usb1/1-1/1-1:1.0";
const char* kIf1 = "/devices/pci0000:00/usb1/1-1/1-1:1.1";

DeviceEvent Interface(const char* action, const char* devpath, const char* vid = "1314",
                      const char* pid = "1001") {
  // With its default ids the result passes the filters in HandleEvent and matches the HID row of
  // the supported table. A null action leaves the field unset, which HandleEvent accepts as an
  // arrival during a scan; a null id leaves that id unset, so ParseId fails.
  DeviceEvent ev;
  ev.subsystem = "usb";
  ev.devtype = "usb_interface";
  if (action) ev.action = action;
  ev.devpath = devpath;
  if (vid) ev.idVendor = vid;
  if (pid) ev.idProduct = pid;
  ev.product = "Board";
  ev.hasUsbDevice = true;
  ev.hasHub = true;
  return ev;
}

// An event source fed by the test.
struct FakeSourceState {
  // Guards the fields below that the monitor thread and the test share. openResult is read without
  // it, so it must be set before Start.
  std::mutex mutex;
  std::condition_variable cond;
  // Events that Enumerate returns, by subsystem; one that was not filled in gives an empty list.
  std::map<std::string, std::vector<DeviceEvent>> present;
  std::deque<DeviceEvent> queued;
  std::vector<std::string> enumerated;
  bool listening = false;
  int scansBeforeListening = 0;
  // Events returned by NextEvent. The monitor asks for the next event after it has finished the
  // last, so a count of 2 shows that the first was handled.
  int handedOut = 0;
  bool openResult = true;
  // Remembered until NextEvent returns, so that a Wake that comes before the wait begins is not
  // lost.
  bool woken = false;
};

// The state is shared with the test, because the monitor owns the source itself and the test still
// has to queue events and read the counters.
class CFakeEventSource : public IDeviceEventSource {
 public:
  explicit CFakeEventSource(std::shared_ptr<FakeSourceState> state) : m_State(std::move(state)) {}
  bool Open() override { return m_State->openResult; }
  std::vector<DeviceEvent> Enumerate(const std::string& subsystem) override {
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->enumerated.push_back(subsystem);
    if (!m_State->listening) ++m_State->scansBeforeListening;
    return m_State->present[subsystem];
  }
  bool StartMonitor() override {
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->listening = true;
    return true;
  }
  int NextEvent(DeviceEvent* event, std::string*) override {
    std::unique_lock<std::mutex> lock(m_State->mutex);
    // Like the real sources: no time limit, only an event or a Wake ends the wait (a test that
    // never woke the monitor would hang at its end instead of passing).
    m_State->cond.wait(lock, [&] { return !m_State->queued.empty() || m_State->woken; });
    // Cleared even when an event is handed out in the same call. Nothing is lost by that:
    // EventLoop looks at the stop and rescan flags again before its next wait.
    m_State->woken = false;
    // 0 means woken without an event; EventLoop then just goes round and checks its flags.
    if (m_State->queued.empty()) return 0;
    *event = m_State->queued.front();
    m_State->queued.pop_front();
    ++m_State->handedOut;
    m_State->cond.notify_all();
    return 1;
  }
  void StopMonitor() override {}
  void Wake() override {
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->woken = true;
    m_State->cond.notify_all();
  }

 private:
  std::shared_ptr<FakeSourceState> m_State;
};

// The HID board's answer to the start command: ETPD with hardware keys.
FakeHidRead Answer(uint8_t b0 = 0xE5, uint8_t b1 = 0xA5) {
  // A read of 10 bytes. Bytes 2 and 3 decide the final style in the tests below: E5 A5 turns the
  // table's 24 into 20, E5 55 into 19, and E5 CC leaves it at 24.
  return {10, {0x02, 0x08, b0, b1, 0, 0, 0, 0, 0, 0}};
}

// The fixture's own monitor is never started: tests call its handlers directly on their own
// thread. Tests of the thread make a second monitor over the same source, as a local that is gone
// before the fixture is torn down.
class NotifyTest : public ::testing::Test {
 protected:
  NotifyTest() : monitor(std::make_unique<CFakeEventSource>(source)) {
    SetBoardApp(&app);
    monitor.SetArrivalPause(0);
    // Start would fill the table, but it is not called on this monitor; with an empty table
    // HandleArrival would match no board.
    monitor.FillSupportedDevices();
  }
  ~NotifyTest() override {
    monitor.Stop();
    SetBoardApp(nullptr);
  }

  // The order of the members matters: source must exist before the monitor's initializer copies
  // it, and io before scoped takes its address. Destruction runs the other way, so the monitor
  // goes before the fakes.
  std::shared_ptr<FakeSourceState> source = std::make_shared<FakeSourceState>();
  CFakeIoBackend io;
  ScopedIoBackend scoped{&io};
  CFakeBoardApp app;
  CZynBoardNotifyLinux monitor;
};

TEST_F(NotifyTest, SupportedTableInOrder) {
  const auto& table = monitor.SupportedDevices();
  // HandleArrival takes the first row whose ids match, so the order is part of the behaviour.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].m_nVendorId, 0x10C4u);
  EXPECT_EQ(table[0].m_nProductId, 0x1320u);
  EXPECT_EQ(table[0].m_nKind, kConnCp210x);
  EXPECT_EQ(table[0].m_nBaudRate, 57600);
  EXPECT_EQ(table[0].m_nStyle, 24);
  EXPECT_EQ(table[1].m_nVendorId, 0x1314u);
  EXPECT_EQ(table[1].m_nProductId, 0x1001u);
  EXPECT_EQ(table[1].m_nKind, kConnHid);
  EXPECT_EQ(table[1].m_nStyle, 24);
}

TEST_F(NotifyTest, ArrivalStartsOneWorkThreadForTwoInterfaces) {
  io.hid->reads = {Answer()};
  EXPECT_TRUE(monitor.HandleEvent(Interface("add", kIf0), false));
  // A board is held by now, so HandleEvent returns true before it looks at the ids. The single
  // scripted answer is enough for both events.
  EXPECT_TRUE(monitor.HandleEvent(Interface("add", kIf1), false));
  EXPECT_EQ(app.createdStyles, std::vector<int>{20});
  EXPECT_TRUE(monitor.HaveDevice());
  ASSERT_NE(app.Device(), nullptr);
  EXPECT_EQ(app.Device()->Path(), kIf0);
  EXPECT_TRUE(app.Device()->HasHardwareKeys());
  EXPECT_EQ(io.hid->openCount, 1);
  // The start command went out with the HID prefix.
  ASSERT_FALSE(io.hid->writes.empty());
  EXPECT_EQ(io.hid->writes[0], (std::vector<uint8_t>{0x02, 0x08, 0xCE, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(NotifyTest, RemovalOfTheBoardEndsItAndAnotherRemovalDoesNot) {
  io.hid->reads = {Answer()};
  ASSERT_TRUE(monitor.HandleEvent(Interface("add", kIf0), false));
  // While a board is held, HandleEvent forwards a removal whatever its ids; the path alone tells
  // whose it is. Both removals thus reach the application, and this one must leave the board
  // working.
  monitor.HandleEvent(Interface("remove", "/devices/pci0000:00/usb1/1-2/1-2:1.0", "046d", "c077"),
                      false);
  EXPECT_TRUE(monitor.HaveDevice());
  EXPECT_TRUE(app.Working());
  EXPECT_TRUE(monitor.HandleEvent(Interface("remove", kIf0), false));
  EXPECT_FALSE(monitor.HaveDevice());
  EXPECT_FALSE(app.Working());
  EXPECT_EQ(app.removalPaths.size(), 2u);
}

TEST_F(NotifyTest, EventsThatChangeNothing) {
  DeviceEvent noVendor = Interface("add", kIf0, nullptr);
  DeviceEvent unsupported = Interface("add", kIf0, "046d", "c077");
  DeviceEvent otherSubsystem = Interface("add", kIf0);
  otherSubsystem.subsystem = "tty";
  DeviceEvent noSubsystem = Interface("add", kIf0);
  noSubsystem.subsystem.reset();
  DeviceEvent usbDevice = Interface("add", "/devices/pci0000:00/usb1/1-1");
  usbDevice.devtype = "usb_device";
  DeviceEvent noUsbParent = Interface("add", kIf0);
  noUsbParent.hasUsbDevice = false;
  // strtoul stops at the "x", so the text is not used up and ParseId refuses it instead of taking
  // 0x13.
  DeviceEvent badId = Interface("add", kIf0, "13x4");
  // Neither an "add" nor a "remove": with no board held it falls through to the end of
  // HandleEvent, which returns true without doing anything.
  DeviceEvent change = Interface("change", kIf0);
  DeviceEvent removeNoBoard = Interface("remove", kIf0);
  const std::pair<const char*, DeviceEvent> rows[] = {
      {"no idVendor", noVendor},
      {"unsupported ids", unsupported},
      {"tty subsystem", otherSubsystem},
      {"no subsystem", noSubsystem},
      {"usb_device", usbDevice},
      {"no USB device", noUsbParent},
      {"id not hex", badId},
      {"change", change},
      {"remove, no board", removeNoBoard},
  };
  for (const auto& row : rows) {
    // The result is not checked because it differs by row: "change" and "remove" count as dealt
    // with (true), the rows before them give false.
    monitor.HandleEvent(row.second, false);
    EXPECT_EQ(io.hid->openCount, 0) << row.first;
    EXPECT_FALSE(monitor.HaveDevice()) << row.first;
  }
  EXPECT_EQ(app.CreateCount(), 0u);
  EXPECT_EQ(app.RemovalCount(), 0u);
}

TEST_F(NotifyTest, BoardThatVanishesDuringIdentificationIsDropped) {
  // A length of -1 is a failed read, unlike a timeout: it ends the identification at once.
  io.hid->reads = {FakeHidRead{-1, {}}};
  EXPECT_FALSE(monitor.HandleEvent(Interface("add", kIf0), false));
  EXPECT_EQ(app.CreateCount(), 0u);
  EXPECT_EQ(io.hid->closeCount, 1) << "the device was closed";
  EXPECT_FALSE(monitor.HaveDevice());
  // Its removal changes nothing; the next arrival tries again.
  monitor.HandleEvent(Interface("remove", kIf0), false);
  EXPECT_EQ(app.RemovalCount(), 0u);
  // A new script for the second attempt, with other key bytes, so that style 19 can only come from
  // this answer.
  io.hid->reads = {Answer(0xE5, 0x55)};
  EXPECT_TRUE(monitor.HandleEvent(Interface("add", kIf0), false));
  EXPECT_EQ(app.createdStyles, std::vector<int>{19});
}

TEST_F(NotifyTest, BoardThatCannotBeOpenedLeavesNoBoard) {
  io.hidPresent = false;
  // False lets a scan go on to its next entry instead of stopping at a board that could not be
  // used.
  EXPECT_FALSE(monitor.HandleEvent(Interface("add", kIf0), false));
  EXPECT_FALSE(monitor.HaveDevice());
  EXPECT_EQ(app.CreateCount(), 0u);
}

TEST_F(NotifyTest, IdentificationThatNeverMatchesIsBounded) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(monitor.HandleEvent(Interface("add", kIf0), false));  // every read times out
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("board not identified"), std::string::npos) << out;
  EXPECT_EQ(app.CreateCount(), 0u);
  EXPECT_EQ(io.hid->closeCount, 1);
}

TEST_F(NotifyTest, RefusedWorkThreadLeavesNoBoard) {
  // The application is still asked, as createdStyles shows, but refuses. The held flag must then
  // be clear, or HandleEvent would ignore later arrivals.
  app.createResult = false;
  io.hid->reads = {Answer(0xE5, 0xCC)};  // identified, but code 24 stays: no work-thread class
  EXPECT_FALSE(monitor.HandleEvent(Interface("add", kIf0), false));
  EXPECT_EQ(app.createdStyles, std::vector<int>{24});
  EXPECT_FALSE(monitor.HaveDevice());
}

TEST_F(NotifyTest, CameraTakenOnlyByProductName) {
  DeviceRecord camera;
  camera.m_nVendorId = 0x0C45;
  camera.m_nProductId = 0x6340;
  camera.m_nKind = kConnCamera;
  camera.m_nStyle = 14;
  monitor.AddSupportedDevice(camera);
  DeviceEvent video =
      Interface("add", "/devices/pci0000:00/usb1/1-3/1-3:1.0/video4linux/video0", "0c45", "6340");
  video.subsystem = "video4linux";
  video.devtype.reset();
  // A camera's record gets the device node as its path, where other boards get the devpath.
  video.devnode = "/dev/video0";
  video.product = "HD Webcam";
  testing::internal::CaptureStdout();
  // The ids match but the product name does not, so no path is set and OnDeviceArrived is not
  // reached. Both calls in this test return false; the log text is what tells them apart.
  EXPECT_FALSE(monitor.HandleArrival(video));
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("pDev"), std::string::npos) << "not taken";
  video.product = "USB 2.0 Camera";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(monitor.HandleArrival(video));  // taken, but there is no such node to open here
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot identify '/dev/video0'"),
            std::string::npos);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("###########pDev = "), std::string::npos);
}

// A HID board of vendor 2222 with this product and style.
DeviceRecord HidBoard(uint32_t productId, int style) {
  DeviceRecord record;
  record.m_nVendorId = 0x2222;
  record.m_nProductId = productId;
  record.m_nKind = kConnHid;
  record.m_nStyle = style;
  return record;
}

TEST_F(NotifyTest, HubBoundStylesNeedAHub) {
  // The two-point frames (IRX, IRX dual, DVT) are passed over without a hub; others are not.
  const struct {
    int style;
    // The number and the text must agree: "0010" is read as hex and gives 0x10.
    uint32_t productId;
    const char* product;
  } hubBound[] = {{10, 0x10, "0010"}, {11, 0x11, "0011"}, {17, 0x17, "0017"}};
  for (const auto& bound : hubBound) {
    SCOPED_TRACE(bound.style);
    monitor.AddSupportedDevice(HidBoard(bound.productId, bound.style));
    DeviceEvent ev = Interface("add", kIf0, "2222", bound.product);
    ev.hasHub = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(monitor.HandleEvent(ev, false));
    // "nkj" is logged before the hub is checked, the second line after it. Exactly one line means
    // that the board was passed over at the check.
    EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()), "nkj\n");
  }
  EXPECT_TRUE(app.createdStyles.empty());

  monitor.AddSupportedDevice(HidBoard(0x0002, 2));
  DeviceEvent pen = Interface("add", kIf1, "2222", "0002");
  pen.hasHub = false;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(monitor.HandleEvent(pen, false));
  EXPECT_EQ(Unstamped(testing::internal::GetCapturedStdout()).find("nkj"), std::string::npos);
  EXPECT_EQ(app.createdStyles, std::vector<int>{2});
}

TEST_F(NotifyTest, HubBoundStyleIsTakenOnAHub) {
  monitor.AddSupportedDevice(HidBoard(0x0001, 17));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(monitor.HandleEvent(Interface("add", kIf0, "2222", "0001"), false));
  EXPECT_NE(Unstamped(testing::internal::GetCapturedStdout()).find("nkj\nhhhhhhhhhh\n"), std::string::npos);
  EXPECT_EQ(app.createdStyles, std::vector<int>{17});
}

// Waits (bounded) for a condition that another thread brings about.
bool Eventually(const std::function<bool()>& done) {
  // At most 1000 pauses of 5 ms, about 5 seconds. The condition is evaluated many times and once
  // more at the end, so it must not have side effects.
  for (int i = 0; i < 1000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST_F(NotifyTest, ThreadScansThenFollowsEventsAndStops) {
  DeviceEvent usbDevice = Interface(nullptr, "/devices/pci0000:00/usb1/1-1");
  usbDevice.devtype = "usb_device";
  // The scan passes over the usb_device entry (false), takes the first interface (true) and stops
  // there.
  source->present["usb"] = {usbDevice, Interface(nullptr, kIf0), Interface(nullptr, kIf1)};
  DeviceEvent video;
  video.subsystem = "video4linux";
  video.devnode = "/dev/video0";
  video.hasUsbDevice = true;
  // The video scan still runs after the board is taken, but with a board held HandleEvent returns
  // true for this entry without trying it.
  source->present["video4linux"] = {video};
  io.hid->reads = {Answer()};
  CZynBoardNotifyLinux threaded(std::make_unique<CFakeEventSource>(source));
  threaded.SetArrivalPause(0);
  ASSERT_TRUE(threaded.Start());
  EXPECT_FALSE(threaded.Start()) << "one thread at a time";
  ASSERT_TRUE(Eventually([&] { return threaded.HaveDevice(); }));
  EXPECT_EQ(io.hid->openCount, 1) << "the scan stopped at the first interface";
  {
    std::lock_guard<std::mutex> lock(source->mutex);
    // The scan has put this path in its seen set. A removal takes it out of the set but still goes
    // on to HandleRemoval; just an "add" is swallowed.
    source->queued.push_back(Interface("remove", kIf0));
    source->cond.notify_all();
  }
  ASSERT_TRUE(Eventually([&] { return !threaded.HaveDevice(); }));
  EXPECT_FALSE(app.Working());
  threaded.Stop();
  threaded.Stop();
  std::lock_guard<std::mutex> lock(source->mutex);
  EXPECT_EQ(source->enumerated, (std::vector<std::string>{"usb", "video4linux"}));
  EXPECT_EQ(source->scansBeforeListening, 0) << "a board plugged in during the scan would be missed";
}

// Plugged in as the monitor starts, a board is both listed by the scan and heard as an "add":
// one plug, tried once (a frame that failed its handshake must not be set up a second time and
// then torn down by the stale removal). Unplugged and plugged again, it is tried again.
TEST_F(NotifyTest, BoardListedByTheScanAndHeardAsAddedIsTriedOnce) {
  // Traced: the scan notes kIf0 and its attempt fails; the queued "add" finds the note, erases it
  // and is dropped. The later removal finds no note and no board, so the last "add" is a new
  // arrival and opens the device a second time.
  source->present["usb"] = {Interface(nullptr, kIf0)};
  // The same plug's event, then an unrelated one whose hand-out shows the first was handled.
  source->queued = {Interface("add", kIf0), Interface("add", kIf1, "046d", "c077")};
  io.hid->reads = {FakeHidRead{-1, {}}};  // vanishes during identification: no board held
  CZynBoardNotifyLinux threaded(std::make_unique<CFakeEventSource>(source));
  threaded.SetArrivalPause(0);
  ASSERT_TRUE(threaded.Start());
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lock(source->mutex);
    return source->handedOut == 2;
  }));
  EXPECT_EQ(io.hid->openCount, 1);
  EXPECT_FALSE(threaded.HaveDevice());
  {
    std::lock_guard<std::mutex> lock(source->mutex);
    // Changed under the source's lock before the events are queued, so the monitor thread sees the
    // new script when it takes them.
    io.hid->reads = {Answer()};
    source->queued.push_back(Interface("remove", kIf0));
    source->queued.push_back(Interface("add", kIf0));
    source->cond.notify_all();
  }
  ASSERT_TRUE(Eventually([&] { return threaded.HaveDevice(); }));
  EXPECT_EQ(io.hid->openCount, 2);
  threaded.Stop();
}

TEST_F(NotifyTest, StartFailsWhenTheSourceCannotBeOpened) {
  source->openResult = false;
  CZynBoardNotifyLinux threaded(std::make_unique<CFakeEventSource>(source));
  EXPECT_FALSE(threaded.Start());
  // Stop must also cope with a monitor whose thread was never started.
  threaded.Stop();
  std::lock_guard<std::mutex> lock(source->mutex);
  EXPECT_TRUE(source->enumerated.empty());
}

TEST_F(NotifyTest, RemovalFromTheMainThreadWhileTheMonitorRuns) {
  io.hid->reads = {Answer()};
  CZynBoardNotifyLinux threaded(std::make_unique<CFakeEventSource>(source));
  threaded.SetArrivalPause(0);
  ASSERT_TRUE(threaded.Start());
  {
    std::lock_guard<std::mutex> lock(source->mutex);
    source->queued.push_back(Interface("add", kIf0));
    source->cond.notify_all();
  }
  ASSERT_TRUE(Eventually([&] { return threaded.HaveDevice(); }));
  DeviceRecord record;
  record.m_strPath = kIf0;
  // Called on the test's thread while the monitor thread runs, as an application's main thread may
  // do.
  EXPECT_TRUE(threaded.OnDeviceRemoved(record));
  EXPECT_FALSE(threaded.HaveDevice());
  // Sets a flag and wakes the monitor, which then does the scan on its own thread. With the two
  // start-up scans that makes three entries.
  threaded.RescanCameras();
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lock(source->mutex);
    return source->enumerated.size() == 3;
  }));
  threaded.Stop();
  EXPECT_EQ(source->enumerated.back(), "video4linux");
}

}  // namespace
