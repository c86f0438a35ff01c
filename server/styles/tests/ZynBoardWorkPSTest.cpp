// The PS pen board (style 2) driven report by report through the read loop.
#include <tinyxml2.h>

#include "StyleFixture.h"
#include "ZynBoardWorkPS.h"

namespace {

using PS = Exposed<CZynBoardWorkPS>;

// A PS report at a raw position (0..4095 each), Y before X.
std::vector<unsigned char> PsAt(unsigned char status, int x, int y, unsigned char header = 0xEE) {
  // Each 12-bit coordinate travels as two six-bit halves, the high half first. A y of 2050 becomes
  // 32 and 2, since 32 * 64 + 2 = 2050. The masks drop what lies above 4095.
  return FakeDevice::Report(header, status, (y >> 6) & 0x3F, y & 0x3F, (x >> 6) & 0x3F, x & 0x3F);
}
// The size goes into the second data byte with the first one zero, so a test value has to fit in
// one byte, 0 to 255.
std::vector<unsigned char> PsSize(int value) { return FakeDevice::Report(0xAA, 0x50, 0, value); }

class PsTest : public StyleTest {};

TEST_F(PsTest, DecodesYBeforeXAndClassifies) {
  auto ps = Make<CZynBoardWorkPS>();
  // Y is 1 * 64 + 2 = 66 and X is 3 * 64 + 4 = 196. Four different bytes make a swap of axes or
  // halves show up.
  ps->Load(FakeDevice::Report(0xAA, 0x51, 0x01, 0x02, 0x03, 0x04));
  ASSERT_TRUE(ps->ParseData());
  EXPECT_EQ(196, ps->RawX());
  EXPECT_EQ(66, ps->RawY());
  // Masked to six bits, 0xFF, 0xFF gives 63 * 64 + 63 = 4095 and 0xC0, 0x7F gives 0 * 64 + 63 =
  // 63.
  ps->Load(FakeDevice::Report(0xEE, 0x51, 0xFF, 0xFF, 0xC0, 0x7F));  // bits above the sixth ignored
  ASSERT_TRUE(ps->ParseData());
  EXPECT_EQ(63, ps->RawX());
  EXPECT_EQ(4095, ps->RawY());
  struct Case {
    unsigned char header, status;
    int type;
  } cases[] = {{0xEE, 0x51, 0}, {0xAA, 0x51, 0}, {0xAA, 0x61, 2}, {0xEE, 0x50, 6},
               {0xEE, 0x62, 10}, {0xEE, 0x81, 10}, {0xEE, 0xA9, 10}};
  // Load alone is enough here: the type comes from the loaded report without a ParseData call.
  // Both headers give type 0 for status 0x51, and 0x62 shares type 10 with the key codes.
  for (const Case& c : cases) {
    ps->Load(FakeDevice::Report(c.header, c.status));
    EXPECT_EQ(c.type, ps->GetDataType()) << std::hex << int(c.header) << " " << int(c.status);
  }
}

TEST_F(PsTest, StrokePressesOnceAndLiftReleasesWithoutMoving) {
  auto ps = Make<CZynBoardWorkPS>();
  Feed(*ps, PsAt(0x51, 2048, 2048));
  Feed(*ps, PsAt(0x51, 2100, 2050));
  // The lift is placed far from the last contact, so that a move made on lifting would raise the
  // count of moves to three.
  Feed(*ps, PsAt(0x61, 3000, 3000));
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(1, CountOf("up1"));
  std::vector<std::string> seen = Pointer();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("up1", seen.back());
  // Uncalibrated, the middle of the 12-bit range is the middle of the screen.
  EXPECT_EQ("move 960 540", seen.front());
  EXPECT_EQ(2, MovesOf()) << "the lift moved the pointer";
}

// Sizes at and around the thresholds 40 and 80 with the gesture switch on.
TEST_F(PsTest, ContactSizeTellsTheToolToTheWhiteboard) {
  SetConfig("ZynBoardWorkPS", "DriverSet", "GESTURE_T", "1");
  SetConfig("ZynBoardWorkPS", "DriverSet", "VALUE1_T", "40");
  SetConfig("ZynBoardWorkPS", "DriverSet", "VALUE2_T", "80");
  auto ps = Make<CZynBoardWorkPS>();
  struct Case {
    int size;
    const char* sent;
    bool startsWhiteboard;
  } cases[] = {{0, "send earh", true},   {40, "send earh", true}, {41, "send moue", false},
               {80, "send moue", false}, {81, "send pend", false}, {255, "send pend", false}};
  // A threshold belongs to the class below it: 40 still sends earh and 41 moue, 80 still moue and
  // 81 pend. One object takes all the sizes with no lift between them. Comparing the whole call
  // list also checks that "post 0" comes before the tool.
  for (const Case& c : cases) {
    app.Clear();
    Feed(*ps, PsSize(c.size));
    std::vector<std::string> want;
    if (c.startsWhiteboard) want.push_back("post 0");
    want.push_back(c.sent);
    EXPECT_EQ(want, app.Calls()) << "size " << c.size;
  }
  EXPECT_TRUE(Pointer().empty());
}

TEST_F(PsTest, ContactSizeOffMeasuredOrDuringCalibration) {
  SetConfig("ZynBoardWorkPS", "DriverSet", "VALUE1_T", "40");
  auto ps = Make<CZynBoardWorkPS>();
  // Gesture switch 0: nothing.
  Feed(*ps, PsSize(10));
  EXPECT_TRUE(app.Calls().empty());
  // Measuring for a setup tool: only the value, even with the gesture switch on.
  SetConfig("ZynBoardWorkPS", "DriverSet", "GESTURE_T", "1");
  // The object read its settings when it was made. Command 5 reads them again, and without it the
  // gesture switch would still be 0.
  EXPECT_TRUE(ps->Command(5, 0));
  EXPECT_EQ(1, ps->ContactSize().Gesture());
  // The refused value is tried while reporting is off, to show that it does not switch reporting
  // on.
  EXPECT_FALSE(ps->Command(6, 2));
  EXPECT_FALSE(ps->ContactSize().Reporting());
  EXPECT_TRUE(ps->Command(6, 1));
  Feed(*ps, PsSize(10));
  Feed(*ps, PsSize(200));
  EXPECT_EQ((std::vector<std::string>{"notify 10", "notify 200"}), app.Calls());
  EXPECT_TRUE(ps->Command(6, 0));
  app.Clear();
  Feed(*ps, PsSize(200));
  EXPECT_EQ((std::vector<std::string>{"send pend"}), app.Calls());
  // During a calibration run contact sizes are ignored.
  ASSERT_TRUE(ps->Command(1, 4));
  // Cleared after the run has started, so that only calls caused by the size report can fail the
  // check.
  app.Clear();
  Feed(*ps, PsSize(200));
  EXPECT_TRUE(app.Calls().empty());
}

TEST_F(PsTest, SettingsMissingAttributeKeepsValueMissingElementZeroes) {
  SetConfig("ZynBoardWorkPS", "DriverSet", "VALUE1_T", "40");
  auto ps = Make<CZynBoardWorkPS>();
  EXPECT_EQ(40, ps->ContactSize().FirstThreshold());
  {
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(config.c_str()));
    // Only the attribute goes and its element stays, so the re-read keeps the 40 already in
    // memory. The edit must be saved first, because command 5 reads the file.
    cfg.FindKey("ZynBoardWorkPS", "DriverSet")->DeleteAttribute("VALUE1_T");
    ASSERT_TRUE(cfg.Save());
  }
  ASSERT_TRUE(ps->Command(5, 0));
  EXPECT_EQ(40, ps->ContactSize().FirstThreshold());
  {
    CConfigXML cfg;
    ASSERT_TRUE(cfg.Open(config.c_str()));
    // The parent is fetched first because it has to do the deleting. DeleteChild also frees the
    // element, so no pointer to it may be used afterwards.
    auto* section = cfg.FindKey("ZynBoardWorkPS", "DriverSet")->Parent();
    section->DeleteChild(cfg.FindKey("ZynBoardWorkPS", "DriverSet"));
    ASSERT_TRUE(cfg.Save());
  }
  ASSERT_TRUE(ps->Command(5, 0));
  EXPECT_EQ(0, ps->ContactSize().FirstThreshold());
}

// 0xAA is a header too, but in byte 2 it is the frame key "save".
TEST_F(PsTest, FrameKeysOnlyFromABoardWithKeys) {
  struct Case {
    unsigned char code;
    bool hardware;
    const char* sent;  // nullptr: nothing
  } cases[] = {{0xAA, true, "send save"}, {0xA9, true, "send anew"}, {0xA1, true, "post 0"},
               {0xAA, false, nullptr},   {0xB9, true, nullptr},      {0x90, true, nullptr}};
  for (const Case& c : cases) {
    app.Clear();
    auto ps = Make<CZynBoardWorkPS>(c.hardware);
    Feed(*ps, FakeDevice::Report(0xEE, c.code));
    // A key action waits for the side key timer, which the test plays by hand. The flag is reset
    // because app outlives the board object, and a leftover would look like a key press in the
    // next case.
    if (app.sideKeyTimer) ps->RunSideKeyPending();
    app.sideKeyTimer = false;
    auto calls = app.Calls();
    // The null test must come first, since comparing a string with a null pointer is undefined.
    bool found = c.sent && std::find(calls.begin(), calls.end(), c.sent) != calls.end();
    EXPECT_EQ(c.sent != nullptr, found) << std::hex << int(c.code) << " keys " << c.hardware;
    if (!c.sent) {
      EXPECT_TRUE(AppCalls("send").empty() && AppCalls("post 0").empty());
    }
  }
}

TEST_F(PsTest, BadReportsHaveNoEffect) {
  auto ps = Make<CZynBoardWorkPS>();
  auto badCheck = PsAt(0x51, 1000, 1000);
  // One flipped bit in the last byte spoils the check and leaves the rest of the report valid.
  badCheck[7] ^= 0x40;
  auto badHeader = PsAt(0x51, 1000, 1000);
  badHeader[0] = 0x51;
  // The check byte changes by the same bits as the header, 0xEE ^ 0x51 = 0xBF, so an XOR check
  // still matches and the header alone is wrong.
  badHeader[7] ^= 0xEE ^ 0x51;
  auto unknown = FakeDevice::Report(0xEE, 0x77, 1, 2, 3, 4);
  for (const auto& r : {badCheck, badHeader, unknown}) Feed(*ps, r);
  EXPECT_TRUE(Pointer().empty());
  EXPECT_TRUE(app.Calls().empty());
}

TEST_F(PsTest, SoftKeyFiresOnceUntilTheLift) {
  SetConfig("ZynBoardWorkPS", "HOTKEY", "key3", "(500.000000,600.000000)");
  SetConfig("ZynBoardWorkPS", "Flag", "Enable_Soft_Sidekey", "1");
  SetConfig("ZynBoardWorkPS", "Constants", "SIDEKEY_POINT_SIZE", "50");
  auto ps = Make<CZynBoardWorkPS>(false);
  for (int press = 0; press < 2; ++press) {
    // The touch is 10 units from the key's centre on both axes, inside the size of 50. Three
    // contacts per press and two presses must give two actions: six would mean that held contacts
    // repeat, one that the lift did not free the key.
    for (int i = 0; i < 3; ++i) Feed(*ps, PsAt(0x51, 510, 590));
    Feed(*ps, PsAt(0x61, 510, 590));
    if (app.sideKeyTimer) ps->RunSideKeyPending();
    app.sideKeyTimer = false;
  }
  EXPECT_EQ(2, app.Count("send next"));
  EXPECT_EQ(0, CountOf("down1"));
}

TEST_F(PsTest, LossInTheMiddleOfAStrokeReleasesTheButton) {
  auto ps = Make<CZynBoardWorkPS>();
  Feed(*ps, PsAt(0x51, 1000, 1000));
  // Nothing is queued, so these reads fail. The counts of one below show that reads after the loss
  // neither report it nor release the button again.
  for (int i = 0; i < 9; ++i) ps->ReadOnce();
  EXPECT_EQ(1, app.Count("link gone"));
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ("up1", Pointer().back());
}

}  // namespace
