// The IR touch frame (style 7): its decoding and parameter table, the start-up handshake against
// a scripted frame, and touches driven report by report through the read loop.
#include <chrono>
#include <map>

#include "IrHandshake.h"
#include "IrReport.h"
#include "StyleFixture.h"
#include "ZynBoardWorkIR.h"

namespace {

using IR = Exposed<CZynBoardWorkIR>;
using Bytes = std::vector<unsigned char>;

// A 16-byte frame report: code in byte 2, bytes 3.. as given, XOR check byte.
Bytes Frame(std::initializer_list<int> from2, bool goodCheck = true) {
  Bytes r(irreport::kLength, 0);
  size_t i = 2;
  for (int b : from2) r[i++] = static_cast<unsigned char>(b);
  r[15] = irreport::CheckByte(r.data());
  if (!goodCheck) r[15] ^= 0x5A;
  return r;
}

// A touch report from the shadow's edges and weights.
Bytes Edges(int code, int x1, int wx1, int x2, int wx2, int y1, int wy1, int y2, int wy2) {
  return Frame({code, x1 >> 8, x1 & 255, wx1, x2 >> 8, x2 & 255, wx2, y1 >> 8, y1 & 255, wy1,
                y2 >> 8, y2 & 255, wy2});
}

// A touch whose shadow is `wx` by `wy` units (odd) and whose decoding gives rawX, rawY: the
// weights carry the fraction exactly when they add up to 255.
Bytes Shadow(int code, int rawX, int rawY, int wx = 5, int wy = 5) {
  const int x1 = rawX / 256 - wx / 2, y1 = rawY / 256 - wy / 2;
  return Edges(code, x1, rawX % 256, x1 + wx, 255 - rawX % 256, y1, rawY % 256, y1 + wy, 255 - rawY % 256);
}

// A touch of a given size (x extent only) near the middle of the frame.
Bytes Sized(int code, int size) { return Edges(code, 60, 100, 60 + size, 100, 60, 100, 60, 100); }

Bytes Lift() { return Frame({irreport::kLifted}); }

// The frame's side of the handshake, as the simulator's rule files play it: each command code
// written makes the frame send these replies.
class FakeFrame : public FakeDevice {
 public:
  FakeFrame() : FakeDevice(false) { m_nStyle = 7; }
  int WriteReport(const unsigned char* buffer, int length) override {
    const int n = FakeDevice::WriteReport(buffer, length);
    if (failWrites) return -1;
    auto it = replies.find(buffer[2]);
    if (it != replies.end())
      for (const Bytes& r : it->second) Push(r);
    return n;
  }
  // Replies of a frame of this model that asks with b4, b5.
  void Model(int model, int b4, int b5) {
    replies[0xF0] = {Frame({0xF8, 0x35})};
    replies[0xEB] = {Frame({0xD0, 0x5B, model}), Frame({0xD0, 0x57, b4, b5})};
    replies[0xF5] = {Frame({0xCF})};
  }
  // The commands written, by code, in order.
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> out;
    for (const Bytes& w : writes) out.push_back(w[2]);
    return out;
  }
  Bytes Last(int code) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = writes.rbegin(); it != writes.rend(); ++it)
      if ((*it)[2] == code) return *it;
    return {};
  }

  std::map<int, std::vector<Bytes>> replies;
  bool failWrites = false;
};

class IrTest : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    CZynBoardWorkIR::ResetBounceCount();
  }

  // An IR work thread over a frame of the model; the handshake's pauses shortened.
  std::unique_ptr<IR> MakeIr(bool* initOk = nullptr, int model = 20, int b4 = 0, int b5 = 0,
                             int limitMs = 2000) {
    frame = new FakeFrame;
    if (model) frame->Model(model, b4, b5);
    device = frame;
    auto ir = std::make_unique<IR>(Env());
    ir->SetHandshakeTiming({0, 0, limitMs});
    const bool ok = ir->Init(frame);
    if (initOk) {
      *initOk = ok;
    } else {
      EXPECT_TRUE(ok);
    }
    frame->replies.clear();  // the frame is set up; from here on the tests speak for it
    if (!initOk) app.Clear();
    return ir;
  }

  FakeFrame* frame = nullptr;
};

TEST(IrReport, DecodesShadowEdgesToSubUnits) {
  struct Case {
    const char* name;
    int x1, wx1, x2, wx2, y1, wy1, y2, wy2;
    double rawX, rawY;
    int size;
  } cases[] = {
      // Odd width: the centre unit, and the weights' fraction as it is (t = 127).
      {"5 apart, equal weights", 100, 80, 105, 80, 200, 80, 205, 80, 102 * 256 + 127, 202 * 256 + 127, 7},
      {"5 apart, weights 1:3", 100, 50, 105, 150, 200, 50, 205, 150, 102 * 256 + 63, 202 * 256 + 63, 7},
      // Even width, t without bit 7: the lower unit, t + 126.
      {"4 apart, equal weights", 100, 80, 104, 80, 200, 80, 204, 80, 101 * 256 + 253, 202 * 256 + 127, 5},
      // Even width, t with bit 7: t - 126 on the centre unit.
      {"4 apart, weights 3:1", 100, 150, 104, 50, 200, 150, 204, 50, 102 * 256 + 65, 202 * 256 + 191, 5},
      {"no width", 100, 80, 100, 80, 200, 80, 200, 80, 100 * 256, 200 * 256 + 127, 0},
      {"no signal", 100, 0, 105, 0, 200, 0, 205, 0, 102 * 256, 202 * 256, 7},
      // The half width enters as its low byte: 512 wide is taken as 0.
      {"512 wide", 100, 80, 612, 80, 200, 80, 200, 80, 99 * 256 + 253, 200 * 256 + 127, 512},
      {"3 by 4", 1000, 255, 1003, 0, 2000, 255, 2004, 0, 1001 * 256 + 255, 2002 * 256 + 255, 5},
  };
  for (const Case& c : cases) {
    const Bytes r = Edges(0xB1, c.x1, c.wx1, c.x2, c.wx2, c.y1, c.wy1, c.y2, c.wy2);
    const irreport::Decoded d = irreport::Decode(r.data());
    EXPECT_EQ(c.rawX, d.rawX) << c.name;
    EXPECT_EQ(c.rawY, d.rawY) << c.name;
    EXPECT_EQ(c.size, d.size) << c.name;
  }
}

TEST(IrReport, CheckByteAndTypes) {
  const Bytes start = irreport::CommandPacket(0xF0);
  EXPECT_EQ(0xD2, start[15]);
  const struct {
    int code, check;
  } commands[] = {{0x40, 0x62}, {0xEB, 0xC9}, {0xAB, 0x89}, {0xAC, 0x8E}};
  for (const auto& c : commands) EXPECT_EQ(c.check, irreport::CommandPacket(c.code)[15]) << c.code;
  EXPECT_TRUE(irreport::CheckOk(Frame({0xB1, 1, 2, 3}).data()));
  EXPECT_FALSE(irreport::CheckOk(Frame({0xB1, 1, 2, 3}, false).data()));
  const struct {
    int code, type;
  } types[] = {{0xB0, 0}, {0xB1, 0}, {0xB2, 0}, {0xBF, 0}, {0xAA, 2}, {0xAF, 10},
               {0xC0, 10}, {0xF8, 10}, {0xD0, 10}, {0x00, 10}};
  for (const auto& t : types) EXPECT_EQ(t.type, irreport::TypeOf(Frame({t.code}).data())) << t.code;
}

TEST(IrReport, ParametersByModelCode) {
  struct Case {
    int model, b4, b5;
    bool sentBefore;
    bool send;
    int p1, p2;
  } cases[] = {
      {11, 0, 0, false, true, 6, 5},
      {19, 0, 0, false, true, 12, 7},
      {19, 99, 3, false, true, 12, 7},
      {20, 0, 0, false, true, 13, 7},         // the first of model 20's rows
      {20, 12, 20, false, true, 140, 136},    // the second row confirms both
      {20, 13, 0, false, true, 141, 7},       // b4 confirms p1 of the first row
      {20, 13, 20, false, true, 141, 135},
      {20, 20, 0, false, true, 135, 7},       // b4 is the model code: p2 + 128 goes in byte 3
      {24, 24, 0, false, true, 137, 9},
      {24, 15, 24, false, true, 143, 137},
      {20, 13, 5, false, false, 0, 0},        // no row settles it and nothing went out before
      {20, 13, 5, true, true, 12, 8},         // the last matching row's values go out again
      {24, 15, 5, true, true, 143, 9},        // with the +128 of a matching p1
      {15, 0, 0, false, false, 0, 0},         // a model the table does not know
  };
  for (const Case& c : cases) {
    irreport::Params p{0, 0};
    EXPECT_EQ(c.send, irreport::ChooseParams(c.model, c.b4, c.b5, c.sentBefore, p))
        << c.model << " " << c.b4 << " " << c.b5;
    if (!c.send) continue;
    EXPECT_EQ(c.p1, p.p1) << c.model << " " << c.b4 << " " << c.b5;
    EXPECT_EQ(c.p2, p.p2) << c.model << " " << c.b4 << " " << c.b5;
  }
  // An unknown model keeps what the previous 0xF5 carried.
  irreport::Params kept{21, 22};
  EXPECT_TRUE(irreport::ChooseParams(15, 1, 2, true, kept));
  EXPECT_EQ(21, kept.p1);
  EXPECT_EQ(22, kept.p2);
}

TEST(IrHandshake, StepsOfTheConversation) {
  CIrHandshake talk;
  EXPECT_TRUE(talk.Polling());
  EXPECT_EQ(CIrHandshake::kWriteAck, talk.Reply(Frame({0xF8, 0x35}).data()));
  talk.AckWritten();
  EXPECT_FALSE(talk.Polling());
  EXPECT_EQ(CIrHandshake::kNothing, talk.Reply(Frame({0xF8, 0x35}).data())) << "acknowledged once";
  // Parameters are asked for before the model is known: nothing to choose from yet.
  EXPECT_EQ(CIrHandshake::kNothing, talk.Reply(Frame({0xD0, 0x57}).data()));
  EXPECT_EQ(CIrHandshake::kNothing, talk.Reply(Frame({0xD0, 0x5B, 11}).data()));
  EXPECT_EQ(11, talk.Model());
  EXPECT_EQ(CIrHandshake::kWriteParams, talk.Reply(Frame({0xD0, 0x57}).data()));
  EXPECT_EQ(irreport::CommandPacket(0xF5, 6, 5), talk.Packet());
  // The frame forgot the acknowledgement: poll again.
  EXPECT_EQ(CIrHandshake::kNothing, talk.Reply(Frame({0xC0}).data()));
  EXPECT_TRUE(talk.Polling());
  // Every third empty read in a row polls again; a reply in between starts the count over.
  talk.AckWritten();
  EXPECT_FALSE(talk.EmptyRead());
  EXPECT_FALSE(talk.EmptyRead());
  talk.Reply(Frame({0x77}).data());
  EXPECT_FALSE(talk.EmptyRead());
  EXPECT_FALSE(talk.EmptyRead());
  EXPECT_TRUE(talk.EmptyRead());
  EXPECT_TRUE(talk.Polling());
  EXPECT_EQ(CIrHandshake::kFinish, talk.Reply(Frame({0xF8, 0x3B}).data()));
  EXPECT_EQ(CIrHandshake::kFinish, talk.Reply(Frame({0xCF}).data()));
}

// The whole conversation with a frame of each model ends with the frame's parameters.
TEST_F(IrTest, HandshakeGivesEachModelItsParameters) {
  struct Case {
    int model, b4, b5, p1, p2;
  } cases[] = {{11, 0, 0, 6, 5}, {19, 4, 4, 12, 7}, {20, 12, 20, 140, 136}, {24, 24, 0, 137, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    bool ok = false;
    auto ir = MakeIr(&ok, c.model, c.b4, c.b5);
    EXPECT_TRUE(ok);
    // Gesture off, wake-up (a HID frame), poll, acknowledgement, parameters.
    EXPECT_EQ((std::vector<int>{0xAC, 0x40, 0xF0, 0xEB, 0xF5}), frame->Codes());
    EXPECT_EQ(irreport::CommandPacket(0xF5, c.p1, c.p2), frame->Last(0xF5));
    EXPECT_EQ(2, app.Count("post 4")) << "the do-not-touch notice before and after";
    app.Clear();
  }
}

TEST_F(IrTest, HandshakeWithGestureOnSwitchesItOnAgainAtTheEnd) {
  SetConfig("ZynBoardWorkIR", "DriverSet", "GESTURE_T", "1");
  auto ir = MakeIr(nullptr, 11);
  EXPECT_EQ((std::vector<int>{0xAB, 0x40, 0xF0, 0xEB, 0xF5, 0xAB}), frame->Codes());
}

// A frame that never answers, or answers only garbage, is given up after the time limit:
// the board's initialisation fails, and the device monitor is free again.
TEST_F(IrTest, HandshakeGivesUpOnASilentOrGarbledFrame) {
  const struct {
    const char* name;
    std::vector<Bytes> reply;  // to every poll
  } cases[] = {
      {"silent", {}},
      {"wrong check bytes", {Frame({0xF8, 0x35}, false)}},
      {"short reports", {Bytes(9, 0xF8)}},
      {"unknown replies", {Frame({0x12, 0x34, 0x56})}},
      {"a model without parameters", {Frame({0xD0, 0x5B, 15}), Frame({0xD0, 0x57, 1, 2})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    frame = nullptr;
    const int64_t begin = clock->NowMicros();
    auto ir = std::make_unique<IR>(Env());
    auto* f = new FakeFrame;
    f->replies[0xF0] = c.reply;
    ir->SetHandshakeTiming({0, 0, 300});
    ok = ir->Init(f);
    const int64_t tookMs = (clock->NowMicros() - begin) / 1000;
    EXPECT_FALSE(ok);
    EXPECT_GE(tookMs, 300);
    EXPECT_LT(tookMs, 3000);
  }
}

TEST_F(IrTest, HandshakeFailsWhenTheWakeUpCannotBeWritten) {
  auto ir = std::make_unique<IR>(Env());
  auto* f = new FakeFrame;
  f->Model(11, 0, 0);
  f->failWrites = true;
  ir->SetHandshakeTiming({0, 0, 2000});
  EXPECT_FALSE(ir->Init(f));
  EXPECT_EQ((std::vector<int>{0xAC, 0xAC, 0xAC, 0x40, 0x40, 0x40}), f->Codes())
      << "three tries each, the gesture switch's failure ignored";
}

// After the frame was lost, its first report asks for the handshake again, which runs on the
// work thread between reports.
TEST_F(IrTest, FrameBackAfterALossIsSetUpAgain) {
  auto ir = MakeIr(nullptr, 20, 12, 20);
  for (int i = 0; i < 9; ++i) ir->ReadOnce();
  EXPECT_EQ(1, app.Count("link gone"));
  const size_t before = frame->Codes().size();
  frame->Model(24, 24, 0);  // the frame came back as another model
  Feed(*ir, Lift());
  EXPECT_EQ(1, app.Count("link present"));
  ir->ReadOnce();  // the handshake
  EXPECT_EQ(irreport::CommandPacket(0xF5, 137, 9), frame->Last(0xF5));
  EXPECT_GT(frame->Codes().size(), before + 2);
  EXPECT_TRUE(ir->Command(13, 0));
}

TEST_F(IrTest, TouchPressesMovesAndTheLiftReleases) {
  auto ir = MakeIr();
  // Edges of 16-bit frame units, the position in 1/256 of a unit: 32768 units is the middle.
  Feed(*ir, Shadow(0xB1, 32768 * 256, 32768 * 256));
  EXPECT_EQ(32768 * 256 + 0, ir->RawX());
  Feed(*ir, Shadow(0xB3, 33000 * 256, 33000 * 256));
  Feed(*ir, Lift());
  const std::vector<std::string> seen = Pointer();
  ASSERT_FALSE(seen.empty());
  // Uncalibrated, the middle of what the edges can encode is the middle of the screen.
  EXPECT_EQ("move 960 540", seen.front());
  EXPECT_EQ(1, CountOf("down1"));
  EXPECT_EQ(1, CountOf("up1"));
  EXPECT_EQ("up1", seen.back());
}

TEST_F(IrTest, BadReportsDoNothing) {
  auto ir = MakeIr();
  Bytes badCheck = Shadow(0xB1, 16384, 16384);
  badCheck[15] ^= 1;
  for (const Bytes& r : {badCheck, Frame({0x77, 1, 2, 3}), Frame({0xF8, 0x35}), Frame({0xCF}),
                         Frame({0xAF, 1, 2, 3}), Bytes(9, 0xB1)})
    Feed(*ir, r);
  EXPECT_TRUE(Pointer().empty());
  EXPECT_TRUE(app.Calls().empty());
}

TEST_F(IrTest, FirstBounceReportOfTheProcessIsIgnored) {
  auto ir = MakeIr();
  const struct {
    Bytes report;
    int downs;  // button presses so far
  } steps[] = {
      {Shadow(0xB2, 16384, 16384), 0},  // the first 0xB2 ever
      {Shadow(0xB2, 16384, 16384), 1},
      {Shadow(0xB2, 16384, 16384), 1},
      {Lift(), 1},
      {Shadow(0xB2, 16384, 16384), 1},  // the count restarted with the last 0xB2 that touched
      {Shadow(0xB2, 16384, 16384), 2},
      {Lift(), 2},
      {Shadow(0xB1, 16384, 16384), 3},  // other touch codes are not debounced
  };
  int i = 0;
  for (const auto& s : steps) {
    Feed(*ir, s.report);
    EXPECT_EQ(s.downs, CountOf("down1")) << "step " << i++;
  }
}

// Gesture on, thresholds 50 and 150 on five times the size: the first report of a touch tells
// the whiteboard application the tool; later reports of the touch send nothing.
TEST_F(IrTest, FirstTouchSizeTellsTheWhiteboardTheTool) {
  SetConfig("ZynBoardWorkIR", "DriverSet", "GESTURE_T", "1");
  SetConfig("ZynBoardWorkIR", "DriverSet", "VALUE1_T", "50");
  SetConfig("ZynBoardWorkIR", "DriverSet", "VALUE2_T", "150");
  auto ir = MakeIr();
  const struct {
    int size;
    std::vector<std::string> calls;
  } cases[] = {{10, {"send pend"}}, {31, {"post 0", "send earh"}}, {20, {"send moue"}}, {30, {"send moue"}}};
  for (const auto& c : cases) {
    app.Clear();
    Feed(*ir, Sized(0xB1, c.size));
    Feed(*ir, Sized(0xB1, 100));
    Feed(*ir, Sized(0xB1, 1));
    Feed(*ir, Lift());
    EXPECT_EQ(c.calls, app.Calls()) << "size " << c.size;
  }
  // Only 0xB1 reports are classified.
  app.Clear();
  Feed(*ir, Sized(0xB3, 10));
  Feed(*ir, Sized(0xB1, 10));
  EXPECT_TRUE(app.Calls().empty());
}

TEST_F(IrTest, ReportingSizesForASetupTool) {
  SetConfig("ZynBoardWorkIR", "DriverSet", "GESTURE_T", "1");
  auto ir = MakeIr();
  EXPECT_FALSE(ir->Command(6, 2));
  EXPECT_TRUE(ir->Command(6, 1));
  Feed(*ir, Sized(0xB1, 12));
  Feed(*ir, Sized(0xB1, 40));
  Feed(*ir, Lift());
  Feed(*ir, Sized(0xB1, 1234));
  EXPECT_EQ((std::vector<std::string>{"notify 12", "notify 1234"}), app.Calls());
  EXPECT_TRUE(ir->Command(6, 0));
  EXPECT_FALSE(ir->ReportingSize());
}

TEST_F(IrTest, MeasuringAveragesThirtySizesOfOneTouch) {
  auto ir = MakeIr();
  EXPECT_FALSE(ir->Command(7, 4));
  EXPECT_FALSE(ir->Command(7, -1));
  ASSERT_TRUE(ir->Command(7, 2));  // window 3..20
  for (int size : {2, 5, 25}) Feed(*ir, Sized(0xB1, size));
  EXPECT_EQ(1, ir->Measure().Count()) << "only 5 lies in the window";
  // Lifted before thirty: the samples are dropped, measuring stays on.
  for (int i = 0; i < 20; ++i) Feed(*ir, Sized(0xB1, 10));
  Feed(*ir, Lift());
  EXPECT_EQ(0, ir->Measure().Count());
  EXPECT_EQ(2, ir->Measure().Kind());
  EXPECT_TRUE(app.Calls().empty());
  // Thirty samples, then the next touch report sends their average (truncated) and ends it.
  for (int i = 0; i < 30; ++i) Feed(*ir, Sized(0xB1, i % 2 ? 20 : 3));
  EXPECT_TRUE(app.Calls().empty());
  Feed(*ir, Sized(0xB1, 100));  // its size does not matter
  Feed(*ir, Sized(0xB1, 7));
  EXPECT_EQ((std::vector<std::string>{"notify 11"}), app.Calls());
  EXPECT_EQ(0, ir->Measure().Kind());
  // Measuring leaves the pointer to the touches: each of the two pressed.
  EXPECT_EQ(2, CountOf("down1"));
  EXPECT_TRUE(ir->Command(7, 0));
}

TEST_F(IrTest, SoftKeyTouchHasNoPointerActionNorClassification) {
  SetConfig("ZynBoardWorkIR", "HOTKEY", "key3", "(20000.000000,20000.000000)");
  SetConfig("ZynBoardWorkIR", "Flag", "Enable_Soft_Sidekey", "1");
  SetConfig("ZynBoardWorkIR", "Constants", "SIDEKEY_POINT_SIZE", "300");
  SetConfig("ZynBoardWorkIR", "DriverSet", "GESTURE_T", "1");
  auto ir = MakeIr();
  Feed(*ir, Shadow(0xB1, 20000, 20000));
  Feed(*ir, Shadow(0xB1, 20010, 20010));
  // Still the same touch: off the key it is not classified as a first touch.
  Feed(*ir, Shadow(0xB1, 10000, 10000));
  Feed(*ir, Lift());
  if (app.sideKeyTimer) ir->RunSideKeyPending();
  EXPECT_EQ(1, app.Count("send next"));
  EXPECT_EQ(0, app.Count("send pend") + app.Count("send moue") + app.Count("send earh"));
  EXPECT_EQ(1, CountOf("down1")) << "only the report off the key touches";
}

// Calibration takes only 0xB1 reports; other touch codes are neither collected nor drawn.
TEST_F(IrTest, CalibrationCollectsOnlyFullTouchReports) {
  auto ir = MakeIr();
  ASSERT_TRUE(ir->Command(1, 4));
  for (int i = 0; i < 30; ++i) Feed(*ir, Shadow(0xB3, 3000, 3000));
  EXPECT_FALSE(ir->OrientFinishing());
  Feed(*ir, Lift());
  int fed = 0;
  for (; fed < 40 && !app.Count("notify fin"); ++fed) Feed(*ir, Shadow(0xB1, 3000, 3000));
  EXPECT_EQ(1, app.Count("notify fin"));
  EXPECT_LT(fed, 40);
  EXPECT_EQ(0, CountOf("down1"));
}

}  // namespace
