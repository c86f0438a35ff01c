// The UI pen board (style 13): rotation, jump filter, smoothing weight, keys.
#include <cmath>

#include "StyleFixture.h"
#include "ZynBoardWorkUI.h"

namespace {

using UI = CZynBoardWorkUI;

// A whole HID input report: identifier 3, a, b + 0x4000, validity, code, strength.
std::vector<unsigned char> UiReport(unsigned char code, int a, int b, int strength = 100,
                                    unsigned char id = 3, unsigned char mark = 0) {
  int stored = b + 0x4000;
  return {id, static_cast<unsigned char>(a & 0xFF), static_cast<unsigned char>(a >> 8),
          static_cast<unsigned char>(stored & 0xFF), static_cast<unsigned char>(stored >> 8),
          mark, code, static_cast<unsigned char>(strength)};
}

class UiTest : public StyleTest {};

TEST_F(UiTest, RotatesByTheBoardsConstant) {
  auto ui = Make<UI>();
  ui->Load(UiReport(0x60, 1000, 0));
  ASSERT_TRUE(ui->ParseData());
  EXPECT_NEAR(707.1, ui->RawX(), 0.05);
  EXPECT_NEAR(707.1, ui->RawY(), 0.05);
  // The constant is not pi / 4: at b = 0 the two axes differ in the fourth decimal.
  double x = 0, y = 0;
  UI::Rotate(1e6, 0, x, y);
  EXPECT_NEAR(1e6 * std::sin(0.7853975), x, 1e-6);
  EXPECT_GT(y - x, 0.1);
  // b < 0 turns toward x, b > 0 toward y; a = 0 is handled.
  UI::Rotate(1000, -1000, x, y);
  EXPECT_NEAR(1414.2, x, 0.1);
  EXPECT_NEAR(0, y, 0.1);
  UI::Rotate(0, 500, x, y);
  EXPECT_NEAR(-353.6, x, 0.1);
  EXPECT_NEAR(353.6, y, 0.1);
  UI::Rotate(0, 0, x, y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
}

TEST_F(UiTest, JumpFilter) {
  struct Case {
    bool speedFirst;
    int strength;
    int jump;
    int a;
    bool accepted;
  } cases[] = {
      {false, 40, 600, 2100, false}, {false, 40, 600, 2000, true},  {false, 40, 511, 9000, true},
      {false, 40, 512, 9000, false}, {false, 31, 100, 9000, false}, {false, 90, 900, 9000, true},
      {false, 90, 1000, 9000, false}, {false, 90, 1000, 2047, true}, {false, 80, 999, 9000, true},
      {true, 0, 5000, 2199, true},   {true, 0, 5000, 2200, false},  {true, 40, 100, 9000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.accepted, UI::Accept(c.speedFirst, c.a, 0, c.jump, c.strength))
        << "speed " << c.speedFirst << " strength " << c.strength << " jump " << c.jump << " a " << c.a;
}

TEST_F(UiTest, SmoothingWeightFollowsB) {
  struct Case {
    double b, weight;
  } cases[] = {{0, 0.4}, {9500, 0.1}, {-9500, 0.1}, {4750, 0.25}, {-4750, 0.25},
               // Past the span the weight would turn negative and fling the pointer: it stays.
               {20000, 0.1}, {-16384, 0.1}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(static_cast<float>(c.weight), UI::NewPositionWeight(c.b)) << c.b;
}

TEST_F(UiTest, ReportsOfOtherIdentifiersOrMarkedInvalidHaveNoEffect) {
  auto ui = Make<UI>();
  Feed(*ui, UiReport(0x60, 3000, 0, 100, 2));
  Feed(*ui, UiReport(0x60, 3000, 0, 100, 3, 0xA0));
  Feed(*ui, UiReport(0x77, 3000, 0));  // unknown code
  Feed(*ui, {3, 0x10, 0x10});          // short
  EXPECT_TRUE(Pointer().empty());
  EXPECT_TRUE(app.Calls().empty());
  Feed(*ui, UiReport(0x60, 3000, 0, 100, 3, 0xA1));
  EXPECT_EQ(1, CountOf("down1"));
}

TEST_F(UiTest, RejectedJumpMovesNothingAndStrokeReleasesOnce) {
  auto ui = Make<UI>();
  Feed(*ui, UiReport(0x60, 6000, 0, 40));
  Feed(*ui, UiReport(0x60, 6000, 300, 40));
  int moves = MovesOf();
  Feed(*ui, UiReport(0x60, 6000, 1300, 40));  // jump of 1000 at strength 40, far from the sensor
  EXPECT_EQ(moves, MovesOf());
  Feed(*ui, UiReport(0x61, 6000, 1300, 40));  // the lift is a jump of 0 from the rejected report
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(1, CountOf("up1"));
}

TEST_F(UiTest, BoardIsNeverStartedNorDeclaredLost) {
  auto ui = Make<UI>();
  for (int i = 0; i < 30; ++i) ui->ReadOnce();
  EXPECT_TRUE(device->writes.empty());
  EXPECT_EQ(0, app.Count("link gone"));
  EXPECT_TRUE(ui->Connected());
}

struct KeyCase {
  const char* name;
  bool whiteboard;
  bool answersInFrame;
  int clicks;
};

TEST_F(UiTest, FrontKeyAsksARunningWhiteboardFirst) {
  const KeyCase cases[] = {{"no whiteboard", false, false, 1},
                           {"whiteboard, no answer", true, false, 1},
                           {"whiteboard answers InBoardFrm", true, true, 0}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    ClearPointer();
    auto ui = Make<UI>();
    g_bWhiteboardStarted = c.whiteboard;
    app.onSend = [&c](const std::string& text) {
      if (text == "bard" && c.answersInFrame) g_bInBoardFrame = true;
    };
    for (int i = 0; i < 4; ++i) Feed(*ui, UiReport(0x69, 4000, 0));
    EXPECT_EQ(c.clicks, CountOf("down1"));
    EXPECT_EQ(c.clicks, CountOf("up1"));
    std::vector<std::string> want = {"send elfc"};
    if (c.whiteboard) want.push_back("send bard");
    EXPECT_EQ(want, app.Calls());
    // Held: one action per press; the lift lets the next press act.
    Feed(*ui, UiReport(0x61, 4000, 0));
    Feed(*ui, UiReport(0x69, 4000, 0));
    EXPECT_EQ(2, app.Count("send elfc"));
    app.onSend = nullptr;
  }
}

TEST_F(UiTest, BackKeyRunsTheBackAction) {
  SetConfig("ZynBoardWorkUI", "ETPANSET", "Is_Default", "0");
  SetConfig("ZynBoardWorkUI", "ETPANSET", "BACK", "1");
  auto ui = Make<UI>();
  EXPECT_EQ("save", ui->BackCode());
  Feed(*ui, UiReport(0x65, 4000, 0));
  Feed(*ui, UiReport(0x65, 4000, 0));
  ASSERT_TRUE(app.sideKeyTimer);
  ui->RunSideKeyPending();
  // Outside the whiteboard's frame the back key right-clicks, then its code goes out.
  EXPECT_EQ(1, CountOf("down3"));
  EXPECT_EQ(1, app.Count("send save"));
}

TEST_F(UiTest, SpeedFirstFromConfigurationAndCommand) {
  SetConfig("ZynBoardWorkUI", "Flag", "Is_SpeedFirst", "1");
  auto ui = Make<UI>();
  EXPECT_TRUE(ui->SpeedFirst());
  EXPECT_TRUE(ui->Command(12, 0));
  EXPECT_FALSE(ui->SpeedFirst());
  EXPECT_TRUE(ui->Command(12, 7));
  EXPECT_FALSE(ui->SpeedFirst());
  EXPECT_TRUE(ui->Command(12, 1));
  EXPECT_TRUE(ui->SpeedFirst());
  // With speed first a big jump near the sensor is believed.
  Feed(*ui, UiReport(0x60, 2100, 0, 0));
  Feed(*ui, UiReport(0x60, 2100, 3000, 0));
  EXPECT_EQ(2, MovesOf());
}

}  // namespace
