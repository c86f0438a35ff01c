// The two-point touch frames IRX (styles 10 and 11) and DVT (style 17) through their read loops,
// stepped report by report: what both do alike runs for each, the differences each on its own.
#include <unistd.h>

#include <cstdio>

#include "StyleFixture.h"
#include "ZynBoardWorkDVT.h"
#include "ZynBoardWorkIRX.h"

namespace {

constexpr int kT = 7;  // touching
constexpr int kL = 0;  // lifted

struct Pt {
  int status = kL;
  int id = 0;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// A whole 64-byte report as the frame sends it.
std::vector<unsigned char> Frame(unsigned char reportId, Pt a, Pt b = Pt()) {
  std::vector<unsigned char> r(64, 0);
  r[0] = reportId;
  auto put = [&r](int at, const Pt& p) {
    r[at] = static_cast<unsigned char>(p.status);
    r[at + 1] = static_cast<unsigned char>(p.id);
    const int v[4] = {p.x, p.y, p.w, p.h};
    for (int i = 0; i < 4; ++i) {
      r[at + 2 + 2 * i] = static_cast<unsigned char>(v[i] & 0xFF);
      r[at + 3 + 2 * i] = static_cast<unsigned char>((v[i] >> 8) & 0xFF);
    }
  };
  put(1, a);
  put(11, b);
  return r;
}

Pt Touch(int x, int y, int id = 1) { return Pt{kT, id, x, y, 0, 0}; }
Pt Lift(int x = 0, int y = 0, int id = 1) { return Pt{kL, id, x, y, 0, 0}; }
std::string Move(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y); }

struct FrameStyle {
  const char* name;
  const char* section;
  unsigned char id;
  unsigned char otherId;  // the other frame's identifier: not this frame's report
  int deadBand;
  int scale;  // the thresholds compare this multiple of the press value
};
void PrintTo(const FrameStyle& s, std::ostream* out) { *out << s.name; }

const FrameStyle kIrx = {"IRX", "ZynBoardWorkIRX", 5, 1, 9, 5};
const FrameStyle kDvt = {"DVT", "ZynBoardWorkDVT", 1, 5, 3, 1};

class TwoPointTest : public StyleTest {
 protected:
  // Raw units equal screen pixels: a 4-point record whose board points are its targets.
  void PixelRecord(const char* section) {
    SetConfig(section, "coordinate", "dotNum", "4");
    const char* dots[4] = {"(76.000000,43.000000)", "(76.000000,1036.000000)",
                           "(1843.000000,43.000000)", "(1843.000000,1036.000000)"};
    for (int i = 0; i < 4; ++i) SetConfig(section, "coordinate", ("dot" + std::to_string(i)).c_str(), dots[i]);
  }
  // Soft key i at raw (1500, 100 + 140 i), half size 60 (IRX derives 77 from the spacing).
  void SoftKeysInAColumn(const char* section) {
    for (int i = 0; i < 28; ++i)
      SetConfig(section, "HOTKEY", ("key" + std::to_string(i)).c_str(),
                "(1500.000000," + std::to_string(100 + 140 * i) + ".000000)");
    SetConfig(section, "Constants", "SIDEKEY_POINT_SIZE", "60");
    SetConfig(section, "Flag", "Enable_Soft_Sidekey", "1");
  }
  static Pt OnKey(int key) { return Touch(1510, 100 + 140 * key + 20); }

  std::unique_ptr<CZynBoardWorkTwoPoint> MakeFrame(const FrameStyle& s, bool hardwareKeys = true) {
    if (s.id == kIrx.id) return Make<CZynBoardWorkIRX>(hardwareKeys);
    return Make<CZynBoardWorkDVT>(hardwareKeys);
  }
  // The second user's pointer records ("dual CODE X Y"), in order.
  std::vector<std::string> DualRecords() {
    std::vector<std::string> out;
    for (const std::string& c : AppCalls("dual "))
      if (c.size() > 5 && isdigit(static_cast<unsigned char>(c[5]))) out.push_back(c);
    return out;
  }
};

class EachFrame : public TwoPointTest, public ::testing::WithParamInterface<FrameStyle> {};

TEST(TwoPointReport, DecodesBothPointsLittleEndian) {
  std::vector<unsigned char> r = Frame(5, Pt{7, 3, 0x1234, 0x7FFF, 300, 2}, Pt{0x0D, 250, 65535, 1, 0, 999});
  CZynBoardWorkTwoPoint::Point p[2];
  CZynBoardWorkTwoPoint::Decode(r.data(), p);
  EXPECT_EQ(7, p[0].status);
  EXPECT_EQ(3, p[0].id);
  EXPECT_EQ(0x1234, p[0].x);
  EXPECT_EQ(0x7FFF, p[0].y);
  EXPECT_EQ(300, p[0].width);
  EXPECT_EQ(2, p[0].height);
  EXPECT_EQ(0x0D, p[1].status);
  EXPECT_EQ(250, p[1].id);
  EXPECT_EQ(65535, p[1].x);
  EXPECT_EQ(1, p[1].y);
  EXPECT_EQ(999, p[1].height);
  // The second point counts towards the press value only while it touches.
  EXPECT_EQ((300 + 2) / 2 / 10, CZynBoardWorkTwoPoint::PressValue(p));
  p[1].status = 7;
  EXPECT_EQ((300 + 2 + 0 + 999) / 2 / 10, CZynBoardWorkTwoPoint::PressValue(p));
}

TEST_P(EachFrame, SingleModeTouchesAtTheMidpointOfTwoPoints) {
  const FrameStyle& s = GetParam();
  PixelRecord(s.section);
  auto work = MakeFrame(s);
  Feed(*work, Frame(s.id, Touch(100, 200), Touch(301, 401, 2)));
  EXPECT_EQ((std::vector<std::string>{Move(200, 300), "down1"}), Pointer());
  Feed(*work, Frame(s.id, Touch(400, 500)));
  Feed(*work, Frame(s.id, Lift(400, 500)));
  EXPECT_EQ((std::vector<std::string>{Move(200, 300), "down1", Move(400, 500), "up1"}), Pointer());
  EXPECT_TRUE(DualRecords().empty());
}

TEST_P(EachFrame, ReportsOfAnotherKindMoveNothing) {
  const FrameStyle& s = GetParam();
  PixelRecord(s.section);
  auto work = MakeFrame(s);
  std::vector<unsigned char> shortRead = Frame(s.id, Touch(100, 100));
  shortRead.resize(21);
  const std::vector<std::vector<unsigned char>> bad = {
      Frame(s.otherId, Touch(100, 100)), Frame(0, Touch(100, 100)), Frame(0xFF, Touch(100, 100)), shortRead};
  for (const auto& r : bad) Feed(*work, r);
  EXPECT_TRUE(Pointer().empty());
  Feed(*work, Frame(s.id, Touch(100, 100)));
  EXPECT_EQ((std::vector<std::string>{Move(100, 100), "down1"}), Pointer());
}

// One touch near the split position: inside the dead band nothing moves, outside it the side's
// user touches. Unset, the split lies at half the screen width.
TEST_P(EachFrame, SplitDeadBandAroundTheSplitPosition) {
  const FrameStyle& s = GetParam();
  PixelRecord(s.section);
  const struct {
    int offset;
    bool fromWorkRect;
    const char* who;  // "T", "S" or "none"
  } cases[] = {{-s.deadBand, true, "none"},    {s.deadBand, true, "none"}, {0, true, "none"},
               {-s.deadBand - 1, true, "T"},   {s.deadBand + 1, true, "S"},
               {-s.deadBand - 1, false, "T"},  {s.deadBand + 1, false, "S"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + (c.fromWorkRect ? " WorkRect 900" : " unset"));
    app.Clear();
    ClearPointer();
    auto work = MakeFrame(s);
    ASSERT_TRUE(work->Command(9, 5000));
    const int split = c.fromWorkRect ? 900 : 960;
    if (c.fromWorkRect) {
      ASSERT_TRUE(work->Command(11, split));
    }
    EXPECT_EQ(split, work->SplitPosition());
    Feed(*work, Frame(s.id, Touch(split + c.offset, 500)));
    const std::string who = c.who;
    EXPECT_EQ(who == "T" ? 1 : 0, CountOf("down1"));
    const std::vector<std::string> dual = DualRecords();
    if (who == "S") {
      EXPECT_EQ((std::vector<std::string>{"dual 1 " + std::to_string(split + c.offset) + " 500",
                                          "dual 0 " + std::to_string(split + c.offset) + " 500"}),
                dual);
    } else {
      EXPECT_TRUE(dual.empty());
    }
    if (who == "none") {
      EXPECT_TRUE(Pointer().empty());
    }
  }
}

// The contact size of the third report picks the tool; the pointer catches up on all three.
TEST_P(EachFrame, GestureClassifiesOnTheThirdReport) {
  const FrameStyle& s = GetParam();
  PixelRecord(s.section);
  SetConfig(s.section, "DriverSet", "GESTURE_T", "1");
  SetConfig(s.section, "DriverSet", "VALUE1_T", std::to_string(5 * s.scale));
  SetConfig(s.section, "DriverSet", "VALUE2_T", std::to_string(20 * s.scale));
  const struct {
    int d;
    const char* sent;
    int posts;
  } cases[] = {{4, "send pend", 0}, {5, "send moue", 0}, {20, "send moue", 0}, {21, "send earh", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    app.Clear();
    ClearPointer();
    auto work = MakeFrame(s);
    auto sized = [&](int x) { return Pt{kT, 1, x, 300, 10 * c.d, 10 * c.d}; };
    Feed(*work, Frame(s.id, sized(100)));
    Feed(*work, Frame(s.id, sized(110)));
    EXPECT_TRUE(Pointer().empty());
    EXPECT_TRUE(AppCalls("send").empty());
    Feed(*work, Frame(s.id, sized(120)));
    EXPECT_EQ((std::vector<std::string>{c.sent}), AppCalls("send"));
    EXPECT_EQ(c.posts, app.Count("post 0"));
    EXPECT_EQ((std::vector<std::string>{Move(100, 300), "down1", Move(110, 300), Move(120, 300)}), Pointer());
    Feed(*work, Frame(s.id, sized(130)));
    EXPECT_EQ(Move(130, 300), Pointer().back());
    Feed(*work, Frame(s.id, Lift(130, 300)));
    EXPECT_EQ("up1", Pointer().back());
    // The next touch is classified again.
    for (int x : {200, 210, 220}) Feed(*work, Frame(s.id, sized(x)));
    EXPECT_EQ(2u, AppCalls("send").size());
  }
}

// Command 6: the measured value goes to the setup client instead of picking a tool.
TEST_P(EachFrame, ReportSwitchSendsThePressValueToTheClient) {
  const FrameStyle& s = GetParam();
  auto work = MakeFrame(s);
  EXPECT_FALSE(work->Command(6, 0)) << "off while off";
  EXPECT_FALSE(work->Command(6, 2));
  ASSERT_TRUE(work->Command(6, 1));
  // Point 2 touching adds its size: (40 + 60 + 100 + 120) / 2 / 10 = 16.
  for (int i = 0; i < 3; ++i)
    Feed(*work, Frame(s.id, Pt{kT, 1, 1000, 1000, 40, 60}, Pt{kT, 2, 1200, 1000, 100, 120}));
  EXPECT_EQ((std::vector<std::string>{"notify 16"}), AppCalls("notify"));
  EXPECT_TRUE(AppCalls("send").empty());
  EXPECT_TRUE(work->Command(6, 0));
  EXPECT_FALSE(work->ReportingSize());
}

// In split mode soft keys 14 and on are the second user's whoever touches them; in the other
// modes every key is the first user's.
TEST_P(EachFrame, SoftKeysAreSplitByIndexInSplitMode) {
  const FrameStyle& s = GetParam();
  PixelRecord(s.section);
  SoftKeysInAColumn(s.section);
  const struct {
    const char* name;
    int mode;  // 0 single, 8 dual, 9 split
    bool secondPoint;
    int key;
    const char* sent;
  } cases[] = {
      {"split, key 19", 9, false, 19, "send #Zyn@Stubpen"},
      {"split, key 5", 9, false, 5, "send bpen"},
      {"split, second point on key 20", 9, true, 20, "send #Zyn@Sturpen"},
      {"dual, second point on key 19", 8, true, 19, "send bpen"},
      {"single, key 19", 0, false, 19, "send bpen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.Clear();
    ClearPointer();
    auto work = MakeFrame(s, false);
    if (c.mode) {
      ASSERT_TRUE(work->Command(c.mode, 5000));
    }
    const auto report = c.secondPoint ? Frame(s.id, Lift(), OnKey(c.key)) : Frame(s.id, OnKey(c.key));
    for (int i = 0; i < 3; ++i) Feed(*work, report);
    ASSERT_TRUE(app.sideKeyTimer);
    work->RunSideKeyPending();
    app.sideKeyTimer = false;
    EXPECT_EQ((std::vector<std::string>{c.sent}), AppCalls("send")) << "fired once, for its user";
    EXPECT_EQ(0, CountOf("down1"));
    EXPECT_TRUE(AppCalls("dual 0").empty());
  }
}

// A 4-point calibration from touches of point 1; the touch on the last target draws nothing.
TEST_P(EachFrame, CalibrationRunFromPointOne) {
  const FrameStyle& s = GetParam();
  SetConfig(s.section, "Constants", "ORIENT_RECV_DATA_SIZE", "3");
  auto work = MakeFrame(s);
  ASSERT_TRUE(work->Command(1, 4));
  const int targets[4][2] = {{2000, 2000}, {2000, 30000}, {30000, 2000}, {30000, 30000}};
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 12; ++i) {
      // Statuses the frame does not define are no touch: they must not move a target.
      if (i == 6) Feed(*work, Frame(s.id, Pt{0x55, 1, 100, 100, 0, 0}));
      Feed(*work, Frame(s.id, Touch(targets[t][0], targets[t][1])));
    }
    if (t < 3) Feed(*work, Frame(s.id, Lift(targets[t][0], targets[t][1])));
  }
  EXPECT_EQ(4, app.Count("notify fin"));
  EXPECT_EQ(1, work->OrientMode());
  for (int i = 0; i < 100 && MovesOf() == 0; ++i) work->ReadOnce();
  EXPECT_EQ(1, MovesOf());
  Feed(*work, Frame(s.id, Touch(30000, 30000)));
  EXPECT_EQ(1, work->OrientMode());
  Feed(*work, Frame(s.id, Lift(30000, 30000)));
  EXPECT_EQ(0, work->OrientMode());
  EXPECT_EQ(0, CountOf("down1"));
  CConfigXML cfg;
  ASSERT_TRUE(cfg.Open(config.c_str()));
  RealPair dots[4];
  ASSERT_TRUE(cfg.GetRealPairs(s.section, "coordinate", "dot", 4, dots));
  EXPECT_DOUBLE_EQ(2000, dots[1].x);
  EXPECT_DOUBLE_EQ(30000, dots[1].y);
}

// Dual mode: the second user's touches become records, the first drives the system pointer;
// ending dual mode lifts the second user's pointer and closes the connection.
TEST_P(EachFrame, DualModeSendsTheSecondPointToTheSecondUser) {
  const FrameStyle& s = GetParam();
  PixelRecord(s.section);
  auto work = MakeFrame(s);
  ASSERT_TRUE(work->Command(8, 5123));
  EXPECT_EQ(1, app.Count("dual connect 5123"));
  Feed(*work, Frame(s.id, Touch(100, 100, 3), Touch(1500, 900, 4)));
  Feed(*work, Frame(s.id, Touch(120, 100, 3), Touch(1510, 900, 4)));
  EXPECT_EQ((std::vector<std::string>{Move(100, 100), "down1", Move(120, 100)}), Pointer());
  EXPECT_EQ((std::vector<std::string>{"dual 1 1500 900", "dual 0 1500 900", "dual 1 1510 900"}), DualRecords());
  ASSERT_TRUE(work->Command(10, 0));
  EXPECT_EQ("dual 2 1510 900", DualRecords().back());
  EXPECT_EQ(1, app.Count("dual close"));
  // Back in single mode the two points are one touch at their middle.
  Feed(*work, Frame(s.id, Touch(120, 100, 3), Touch(1520, 900, 4)));
  EXPECT_EQ(Move(820, 500), Pointer().back());
  EXPECT_EQ(4u, DualRecords().size());
}

INSTANTIATE_TEST_SUITE_P(Frames, EachFrame, ::testing::Values(kIrx, kDvt),
                         [](const ::testing::TestParamInfo<FrameStyle>& info) { return info.param.name; });

class IrxTest : public TwoPointTest {};

TEST_F(IrxTest, DualModeFollowsTheIdentifiers) {
  PixelRecord("ZynBoardWorkIRX");
  auto work = Make<CZynBoardWorkIRX>();
  ASSERT_TRUE(work->Command(8, 5000));
  Feed(*work, Frame(5, Touch(100, 100, 3), Touch(1500, 900, 4)));
  auto* irx = static_cast<CZynBoardWorkIRX*>(work.get());
  EXPECT_EQ(3, irx->IdT());
  EXPECT_EQ(4, irx->IdS());
  // The frame swapped the slots: T stays with identifier 3, now point 2.
  ClearPointer();
  app.Clear();
  Feed(*work, Frame(5, Touch(1510, 910, 4), Touch(110, 110, 3)));
  EXPECT_EQ((std::vector<std::string>{Move(110, 110)}), Pointer());
  EXPECT_EQ((std::vector<std::string>{"dual 1 1510 910"}), DualRecords());
  EXPECT_EQ(3, irx->IdT());
  EXPECT_EQ(4, irx->IdS());
  // Only S's identifier is known: T's touch ended, a new one (9) takes its place.
  ClearPointer();
  Feed(*work, Frame(5, Touch(200, 200, 9), Touch(1520, 920, 4)));
  EXPECT_EQ((std::vector<std::string>{"up1", Move(200, 200), "down1"}), Pointer());
  EXPECT_EQ(9, irx->IdT());
  EXPECT_EQ(4, irx->IdS());
  // Both lifted: both pointers up, identifiers forgotten.
  ClearPointer();
  app.Clear();
  Feed(*work, Frame(5, Lift(200, 200, 9), Lift(1520, 920, 4)));
  EXPECT_EQ((std::vector<std::string>{"up1"}), Pointer());
  EXPECT_EQ((std::vector<std::string>{"dual 2 1520 920"}), DualRecords());
  EXPECT_EQ(0, irx->IdT());
  EXPECT_EQ(0, irx->IdS());
}

// Identifiers that change with every report: each report is a fresh assignment, and a lift of
// both leaves nothing pressed.
TEST_F(IrxTest, IdentifiersChangingEveryReportLeaveNothingPressed) {
  PixelRecord("ZynBoardWorkIRX");
  auto work = Make<CZynBoardWorkIRX>();
  ASSERT_TRUE(work->Command(8, 5000));
  for (int i = 0; i < 40; ++i)
    Feed(*work, Frame(5, Touch(100 + i, 100, 2 * i + 1), Touch(1500 - i, 900, 2 * i + 2)));
  Feed(*work, Frame(5, Lift(140, 100, 99), Lift(1460, 900, 100)));
  EXPECT_EQ(CountOf("down1"), CountOf("up1"));
  EXPECT_EQ("up1", Pointer().back());
  const auto dual = DualRecords();
  EXPECT_EQ(std::count_if(dual.begin(), dual.end(), [](const std::string& r) { return r.rfind("dual 0", 0) == 0; }),
            std::count_if(dual.begin(), dual.end(), [](const std::string& r) { return r.rfind("dual 2", 0) == 0; }));
  EXPECT_EQ(0, static_cast<CZynBoardWorkIRX*>(work.get())->IdT());
}

// Two touches in split mode: each goes to its side's user, and a touch on the split line
// counts on the left.
TEST_F(IrxTest, SplitTwoTouchesGoToTheirSides) {
  PixelRecord("ZynBoardWorkIRX");
  const struct {
    int x1, x2;
    int tx, sx;  // where T and S touch; -1: they do not
  } cases[] = {{500, 1500, 500, 1500}, {1500, 500, 500, 1500}, {1500, 960, 960, 1500},
               {300, 500, -1, -1},     {1300, 1500, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + " " + std::to_string(c.x2));
    app.Clear();
    ClearPointer();
    auto work = Make<CZynBoardWorkIRX>();
    ASSERT_TRUE(work->Command(9, 5000));
    ASSERT_TRUE(work->Command(11, 960));
    Feed(*work, Frame(5, Touch(c.x1, 400, 1), Touch(c.x2, 400, 2)));
    if (c.tx < 0) {
      EXPECT_EQ(0, CountOf("down1"));
    } else {
      EXPECT_EQ((std::vector<std::string>{Move(c.tx, 400), "down1"}), Pointer());
    }
    if (c.sx < 0) {
      EXPECT_TRUE(DualRecords().empty());
    } else {
      EXPECT_EQ("dual 0 " + std::to_string(c.sx) + " 400", DualRecords().back());
    }
  }
}

TEST_F(IrxTest, PenTrayEventsSendTheirToolAndKeyPenChoosesTheFourth) {
  auto work = Make<CZynBoardWorkIRX>();
  const struct {
    int status;
    int keyPen;
    const char* sent;
  } cases[] = {{0x0A, 0, "send bpen"}, {0x0B, 0, "send rpen"}, {0x0C, 0, "send gpen"},
               {0x0D, 0, "send lpen"}, {0x0D, 1, "send eare"}, {0x0A, 1, "send bpen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    SetConfig("ZynBoardWorkIRX", "Flag", "bKeyPen", std::to_string(c.keyPen));
    ASSERT_TRUE(work->Command(3, 0));
    EXPECT_EQ(c.keyPen, static_cast<CZynBoardWorkIRX*>(work.get())->KeyPen());
    app.Clear();
    Feed(*work, Frame(5, Pt{c.status, 0, 1000, 1000, 0, 0}));
    EXPECT_EQ((std::vector<std::string>{c.sent}), AppCalls("send"));
  }
  EXPECT_TRUE(Pointer().empty());
}

// A touch that slides onto a soft key and is lifted there releases the button.
TEST_F(IrxTest, LiftOnASoftKeyReleasesThePointer) {
  PixelRecord("ZynBoardWorkIRX");
  SoftKeysInAColumn("ZynBoardWorkIRX");
  auto work = Make<CZynBoardWorkIRX>(false);
  Feed(*work, Frame(5, Touch(300, 300)));
  Feed(*work, Frame(5, OnKey(5)));
  EXPECT_EQ((std::vector<std::string>{Move(300, 300), "down1"}), Pointer()) << "the key used the report";
  Feed(*work, Frame(5, Lift(OnKey(5).x, OnKey(5).y)));
  EXPECT_EQ("up1", Pointer().back());
}

// A status the frame does not define leaves the pointer as it is; DVT's single mode lifts.
TEST_F(IrxTest, UndefinedStatusesLeaveThePointer) {
  PixelRecord("ZynBoardWorkIRX");
  auto work = Make<CZynBoardWorkIRX>();
  Feed(*work, Frame(5, Touch(300, 300)));
  for (int status : {1, 6, 8, 0x0E, 0x80, 0xFF}) Feed(*work, Frame(5, Pt{status, 1, 900, 900, 0, 0}));
  Feed(*work, Frame(5, Touch(300, 300), Pt{0x44, 2, 900, 900, 0, 0}));
  EXPECT_EQ((std::vector<std::string>{Move(300, 300), "down1"}), Pointer());
}

// The frame is sent its start command when the loop begins; silence never declares it lost.
TEST_F(IrxTest, StartCommandOnceAndNoLossDetection) {
  auto work = Make<CZynBoardWorkIRX>();
  ASSERT_TRUE(work->Run());
  for (int i = 0; i < 200; ++i) {
    {
      std::lock_guard<std::mutex> lock(device->mutex);
      if (!device->writes.empty()) break;
    }
    usleep(1000);
  }
  usleep(20000);
  work->StopAndJoin();
  ASSERT_EQ(1u, device->writes.size());
  std::vector<unsigned char> start(64, 0);
  start[0] = 0x06;
  start[1] = 0x01;
  start[2] = 0x01;
  start[3] = 0x1F;
  EXPECT_EQ(start, device->writes[0]);
  EXPECT_EQ(0, app.Count("link gone"));
}

class DvtTest : public TwoPointTest {};

TEST_F(DvtTest, InitSendsTheStartCommandAndSilenceLosesTheBoard) {
  auto work = Make<CZynBoardWorkDVT>();
  ASSERT_EQ(1u, device->writes.size());
  std::vector<unsigned char> start(64, 0);
  start[0] = 0x02;
  start[1] = 0x01;
  start[2] = 0x01;
  EXPECT_EQ(start, device->writes[0]);
  for (int i = 0; i < 10; ++i) work->ReadOnce();
  EXPECT_EQ(1, app.Count("link gone"));
  EXPECT_EQ(8u, device->writes.size()) << "again after each failed read from the fourth on";
  Feed(*work, Frame(1, Lift()));
  EXPECT_EQ(1, app.Count("link present"));
}

// A board that never takes the start command whole is given up after a bounded number of tries.
TEST_F(DvtTest, BoardRefusingTheStartCommandIsGivenUp) {
  struct Refusing : FakeDevice {
    using FakeDevice::FakeDevice;
    int WriteRaw(const unsigned char*, int) override {
      ++tries;
      return 10;
    }
    int tries = 0;
  };
  auto* refusing = new Refusing(true);
  CZynBoardWorkDVT work(Env());
  EXPECT_FALSE(work.Init(refusing));
  EXPECT_EQ(int(CZynBoardWorkDVT::kStartAttempts), refusing->tries);
}

TEST_F(DvtTest, TouchesConvertedOffTheScreenMoveNothing) {
  PixelRecord("ZynBoardWorkDVT");
  const struct {
    int x, y;
    bool touches;
  } cases[] = {{1920, 500, true}, {1921, 500, false}, {500, 1080, true}, {500, 1081, false}, {0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ClearPointer();
    auto work = Make<CZynBoardWorkDVT>();
    Feed(*work, Frame(1, Touch(c.x, c.y)));
    EXPECT_EQ(c.touches ? 1 : 0, CountOf("down1"));
    // Dual mode: the second user's pointer is held to the screen as well.
    app.Clear();
    ASSERT_TRUE(work->Command(8, 5000));
    Feed(*work, Frame(1, Lift(), Touch(c.x, c.y)));
    EXPECT_EQ(c.touches ? 2u : 0u, DualRecords().size());
  }
}

TEST_F(DvtTest, DualModeLiftOfPointTwoReleasesSAtItsLastPoint) {
  PixelRecord("ZynBoardWorkDVT");
  auto work = Make<CZynBoardWorkDVT>();
  ASSERT_TRUE(work->Command(8, 5000));
  Feed(*work, Frame(1, Touch(100, 100), Touch(1500, 900)));
  Feed(*work, Frame(1, Touch(110, 100), Lift(0, 0)));
  EXPECT_EQ((std::vector<std::string>{Move(100, 100), "down1", Move(110, 100)}), Pointer());
  EXPECT_EQ((std::vector<std::string>{"dual 1 1500 900", "dual 0 1500 900", "dual 2 1500 900"}), DualRecords());
}

// Split mode with two touches: both on one side drive that side's user at their middle; a touch
// in the band left of the split moves nothing.
TEST_F(DvtTest, SplitTwoTouches) {
  PixelRecord("ZynBoardWorkDVT");
  const struct {
    int x1, x2;
    int tx, sx;  // where T and S touch; -1: they do not
    int a, b;    // the assignments afterwards
  } cases[] = {{961, 1200, -1, 1080, 2, 2}, {959, 1200, -1, -1, 0, 0}, {300, 501, 400, -1, 1, 1},
               {500, 1500, 500, 1500, 1, 2}, {1500, 500, 500, 1500, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + " " + std::to_string(c.x2));
    app.Clear();
    ClearPointer();
    auto work = Make<CZynBoardWorkDVT>();
    ASSERT_TRUE(work->Command(9, 5000));
    Feed(*work, Frame(1, Touch(c.x1, 400), Touch(c.x2, 400)));
    auto* dvt = static_cast<CZynBoardWorkDVT*>(work.get());
    EXPECT_EQ(c.a, dvt->AssignmentOf(0));
    EXPECT_EQ(c.b, dvt->AssignmentOf(1));
    if (c.tx < 0) {
      EXPECT_EQ(0, CountOf("down1"));
    } else {
      EXPECT_EQ((std::vector<std::string>{Move(c.tx, 400), "down1"}), Pointer());
    }
    if (c.sx < 0) {
      EXPECT_TRUE(DualRecords().empty());
    } else {
      EXPECT_EQ("dual 0 " + std::to_string(c.sx) + " 400", DualRecords().back());
    }
  }
}

// DVT's single mode lifts on any pair of statuses but touching/lifted.
TEST_F(DvtTest, SingleModeReleasesOnUndefinedStatuses) {
  PixelRecord("ZynBoardWorkDVT");
  auto work = Make<CZynBoardWorkDVT>();
  Feed(*work, Frame(1, Touch(300, 300)));
  Feed(*work, Frame(1, Pt{0x44, 0, 300, 300, 0, 0}));
  EXPECT_EQ((std::vector<std::string>{Move(300, 300), "down1", "up1"}), Pointer());
}

}  // namespace
