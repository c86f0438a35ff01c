// The uinput pointer output over the twin: what the kernel refuses, and the event stream that the
// pointer primitives and the shared action logic produce.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MouseCtrlUinput.h"
#include "UinputTwin.h"

namespace {

using Lines = std::vector<std::string>;

CUinputTwin::Recorder Into(std::shared_ptr<Lines> lines) {
  return [lines](const std::string& line) { lines->push_back(line); };
}

// The record without time stamps: "E 3 0 17" for an event.
Lines Events(const Lines& lines) {
  Lines out;
  for (const std::string& line : lines) {
    if (line.rfind("E ", 0) != 0) {
      out.push_back(line);
      continue;
    }
    std::istringstream words(line.substr(2));
    long long ns;
    std::string rest;
    words >> ns;
    std::getline(words, rest);
    out.push_back("E" + rest);
  }
  return out;
}

const UinputRange kRange{0, 1919};

// A twin opened and described with one axis pair and the left button.
std::unique_ptr<CUinputTwin> Described(std::shared_ptr<Lines> lines) {
  auto twin = std::make_unique<CUinputTwin>(Into(lines));
  EXPECT_EQ(0, twin->Open());
  twin->SetName("twin");
  EXPECT_EQ(0, twin->EnableCode(EV_ABS, ABS_X, &kRange));
  EXPECT_EQ(0, twin->EnableCode(EV_ABS, ABS_Y, &kRange));
  EXPECT_EQ(0, twin->EnableCode(EV_KEY, BTN_LEFT, nullptr));
  return twin;
}

TEST(UinputTwin, RefusesWhatTheKernelRefuses) {
  struct Case {
    const char* name;
    int (*call)(CUinputTwin&);
  } cases[] = {
      {"an event before the device is created", [](CUinputTwin& t) { return t.Write(EV_KEY, BTN_LEFT, 1); }},
      {"an ABS axis without its range", [](CUinputTwin& t) { return t.EnableCode(EV_ABS, ABS_PRESSURE, nullptr); }},
      {"a key code that was not enabled",
       [](CUinputTwin& t) { return t.Create() ? -1 : t.Write(EV_KEY, BTN_RIGHT, 1); }},
      {"a second creation", [](CUinputTwin& t) { return t.Create() ? -1 : t.Create(); }},
      {"an axis enabled after creation",
       [](CUinputTwin& t) { return t.Create() ? -1 : t.EnableCode(EV_ABS, ABS_Z, &kRange); }},
      {"a button value beyond repeat", [](CUinputTwin& t) { return t.Create() ? -1 : t.Write(EV_KEY, BTN_LEFT, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = std::make_shared<Lines>();
    auto twin = Described(lines);
    EXPECT_EQ(-EINVAL, c.call(*twin));
    ASSERT_FALSE(lines->empty());
    EXPECT_EQ(0u, lines->back().rfind("refused ", 0)) << lines->back();
  }
}

TEST(UinputTwin, RefusesCreationWithoutOpenOrWithAnEmptyRange) {
  auto lines = std::make_shared<Lines>();
  CUinputTwin unopened(Into(lines));
  unopened.SetName("twin");
  EXPECT_EQ(-EBADF, unopened.Create());
  auto twin = std::make_shared<CUinputTwin>(Into(lines));
  ASSERT_EQ(0, twin->Open());
  twin->SetName("twin");
  const UinputRange empty{0, 0};
  ASSERT_EQ(0, twin->EnableCode(EV_ABS, ABS_X, &empty));
  EXPECT_EQ(-EINVAL, twin->Create());
  EXPECT_EQ(-ENOENT, CUinputTwin(Into(lines), -ENOENT).Open());
}

// A reader of the event node sees changes only, and no frame without content.
TEST(UinputTwin, PassesOnWhatAReaderWouldSee) {
  auto lines = std::make_shared<Lines>();
  auto twin = Described(lines);
  ASSERT_EQ(0, twin->Create());
  lines->clear();
  for (int x : {5, 5}) {
    EXPECT_EQ(0, twin->Write(EV_ABS, ABS_X, x));
    EXPECT_EQ(0, twin->Write(EV_SYN, SYN_REPORT, 0));
  }
  EXPECT_EQ(0, twin->Write(EV_KEY, BTN_LEFT, 0));  // already up
  EXPECT_EQ(0, twin->Write(EV_SYN, SYN_REPORT, 0));
  EXPECT_EQ((Lines{"E 3 0 5", "E 0 0 0"}), Events(*lines));
}

struct Fixture {
  std::shared_ptr<Lines> lines = std::make_shared<Lines>();
  std::shared_ptr<monitors::Rect> layout;
  std::unique_ptr<CMouseCtrlUinput> mouse;
  explicit Fixture(const monitors::Rect& extent, int openError = 0)
      : layout(std::make_shared<monitors::Rect>(extent)) {
    UinputIdentity id{CMouseCtrlUinput::DeviceName("ETPD board", 0x1314, 0x1001), 0x1314, 0x1001};
    auto lines = this->lines;
    auto layout = this->layout;
    mouse = std::make_unique<CMouseCtrlUinput>(
        "ZynBoardWorkTest", id, [layout] { return *layout; },
        [lines, openError] { return std::make_unique<CUinputTwin>(Into(lines), openError); });
  }
};

TEST(MouseCtrlUinput, DeviceIsAnAbsolutePointerOverTheLayoutNamedAfterTheBoard) {
  Fixture f({0, 0, 3840, 1080});
  ASSERT_TRUE(f.mouse->IsReady());
  ASSERT_EQ(1u, f.lines->size());
  EXPECT_EQ("create name=\"ETPD board (1314:1001)\" bus=0003 vendor=1314 product=1001 abs=0:0..3839 "
            "abs=1:0..1079 key=272 key=273 key=274",
            f.lines->front());
  f.mouse.reset();
  EXPECT_EQ("destroy", f.lines->back());
}

// Every primitive is one frame; positions are pixels of the layout, whose origin may not be 0.
TEST(MouseCtrlUinput, PrimitivesAreFramedEvents) {
  Fixture f({-1280, 0, 3200, 1080});
  f.lines->clear();
  f.mouse->MoveTo(-1000, 300);
  f.mouse->LeftDown();
  f.mouse->MoveTo(5000, -20);  // beyond the layout: its edge
  f.mouse->LeftUp();
  f.mouse->RightDown();
  f.mouse->RightUp();
  EXPECT_EQ((Lines{"E 3 0 280", "E 3 1 300", "E 0 0 0",   //
                   "E 1 272 1", "E 0 0 0",                //
                   "E 3 0 3199", "E 3 1 0", "E 0 0 0",    //
                   "E 1 272 0", "E 0 0 0",                //
                   "E 1 273 1", "E 0 0 0", "E 1 273 0", "E 0 0 0"}),
            Events(*f.lines));
}

// The shared action logic runs unchanged over uinput: a long still press is one right click.
TEST(MouseCtrlUinput, LongPressGivesOneRightClick) {
  Fixture f({0, 0, 1920, 1080});
  MouseSettings settings;
  settings.nLimitCount = 10;
  settings.nLimitMove = 5;
  settings.fRC1 = 1;
  f.mouse->SetSettings(settings);
  f.lines->clear();
  for (int i = 0; i < 14; ++i) f.mouse->MouseAction(400 + i % 3, 500, 1);
  f.mouse->MouseAction(400, 500, 0);
  int rightPress = 0, rightRelease = 0, leftPress = 0, leftRelease = 0;
  for (const std::string& e : Events(*f.lines)) {
    rightPress += e == "E 1 273 1";
    rightRelease += e == "E 1 273 0";
    leftPress += e == "E 1 272 1";
    leftRelease += e == "E 1 272 0";
  }
  EXPECT_EQ(1, rightPress);
  EXPECT_EQ(1, rightRelease);
  EXPECT_EQ(1, leftPress);
  EXPECT_EQ(1, leftRelease);  // the right click lifted it; the lift finds it up already
}

// A monitor comes: the axes must cover the new layout, so the device is made again, but never
// under a held button (the desktop would see that button released by the device's removal).
TEST(MouseCtrlUinput, NewLayoutMakesTheDeviceAgainWhenNoButtonIsHeld) {
  Fixture f({0, 0, 1920, 1080});
  f.mouse->MoveTo(100, 100);
  f.mouse->LeftDown();
  *f.layout = {0, 0, 3840, 1080};
  f.lines->clear();
  f.mouse->MoveTo(3000, 100);  // held: the old device, at its edge
  f.mouse->LeftUp();
  f.mouse->MoveTo(3000, 100);
  EXPECT_EQ((Lines{"E 3 0 1919", "E 0 0 0", "E 1 272 0", "E 0 0 0", "destroy",
                   "create name=\"ETPD board (1314:1001)\" bus=0003 vendor=1314 product=1001 abs=0:0..3839 "
                   "abs=1:0..1079 key=272 key=273 key=274",
                   "E 3 0 3000", "E 3 1 100", "E 0 0 0"}),
            Events(*f.lines));
}

TEST(MouseCtrlUinput, WithoutUinputNothingIsWrittenAndTheReasonIsKept) {
  Fixture f({0, 0, 1920, 1080}, -EACCES);
  EXPECT_FALSE(f.mouse->IsReady());
  EXPECT_EQ(-EACCES, f.mouse->Error());
  EXPECT_EQ("open", f.mouse->FailedStep());
  f.mouse->MoveTo(10, 10);
  f.mouse->LeftDown();
  EXPECT_TRUE(f.lines->empty());
  Fixture noLayout({0, 0, 0, 0});
  EXPECT_FALSE(noLayout.mouse->IsReady());
  EXPECT_TRUE(noLayout.lines->empty());
}

}  // namespace
