// Pointers T and S on their own, with the board families' own rows: sequences of reports and
// calls, and the pointer actions that reach the X server (T) and the second user (S).
//
// A script step is one of:
//   "P1 P2"  a report (the pair notes it), routed by the split at x 960; a point is "T<x>"
//            touching at (x, 400), "L" lifted or "U" a status that is neither;
//   "t<x>", "s<x>", "t-", "s-"  a touch or release of T or S called directly;
//   "all"    release-all; "leave" the second user leaves; "wait<ms>" time passes without a
//            report, then the silence rule runs.
// What comes out, in order: "T+<x>" T pressed at x, "T><x>" T moved there, "T-" T released, the
// same for S, and "rT" / "rS" where the style's release handler ran.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MouseCtrlBase.h"
#include "NullBoardApp.h"
#include "PointerPair.h"
#include "VirtualClock.h"
#include "ZynBoardWorkDVT.h"
#include "ZynBoardWorkIRX.h"
#include "ZynBoardWorkLT.h"
#include "ZynBoardWorkPSD.h"

namespace {

constexpr int kSplit = 960;
constexpr int kY = 400;

using Log = std::vector<std::string>;

// T through the X server's primitives, written as presses, moves and releases.
class TMouse : public CMouseCtrlBase {
 public:
  // The shipped settings: a move goes where the touch is (RC1 1, RC2 0).
  explicit TMouse(Log* log) : CMouseCtrlBase("PointerPairTest"), m_Log(log) {
    MouseSettings settings;
    settings.nLimitCount = 120;
    settings.nLimitMove = 6;
    settings.fRC1 = 1;
    settings.fRC2 = 0;
    SetSettings(settings);
  }
  void LeftDown() override {
    m_Log->push_back("T+" + std::to_string(m_X));
    m_bDown = true;
  }
  void LeftUp() override {
    m_Log->push_back("T-");
    m_bDown = false;
  }
  void RightDown() override { m_Log->push_back("T right down"); }
  void RightUp() override { m_Log->push_back("T right up"); }
  void MoveTo(int x, int y) override {
    m_X = x;
    if (y != kY) m_Log->push_back("T at y " + std::to_string(y));
    if (m_bDown) m_Log->push_back("T>" + std::to_string(x));
  }

 private:
  Log* m_Log;
  int m_X = 0;
  bool m_bDown = false;
};

// S through the second user's records, written the same way.
class SApp : public NullBoardApp {
 public:
  explicit SApp(Log* log) : m_Log(log) { SetBoardApp(this); }
  ~SApp() override { SetBoardApp(nullptr); }
  void SendDualPoint(int code, int x, int y) override {
    if (y != kY) m_Log->push_back("S at y " + std::to_string(y));
    if (code == kDualMove) {
      if (m_bDown) m_Log->push_back("S>" + std::to_string(x));
    } else if (code == kDualDown) {
      m_Log->push_back("S+" + std::to_string(x));
      m_bDown = true;
    } else if (code == kDualUp) {
      m_Log->push_back("S-");
      m_bDown = false;
    } else {
      m_Log->push_back("S code " + std::to_string(code));
    }
  }

 private:
  Log* m_Log;
  bool m_bDown = false;
};

struct Script {
  const char* name;
  const PointerPairRow* row;
  std::vector<std::string> steps;
  const char* expected;  // the output, space-separated
};
void PrintTo(const Script& s, std::ostream* out) { *out << s.name; }

PairPoint ParsePoint(const std::string& text) {
  PairPoint p;
  if (text == "L") {
    p.lifted = true;
  } else if (text[0] == 'T') {
    p.touching = true;
    p.x = std::stoi(text.substr(1));
    p.y = kY;
    p.screenX = static_cast<int>(p.x);
  }
  // "U": neither touching nor lifted; like a lifted point it lies at the board origin.
  return p;
}

// Raw units are screen pixels here: the route's touch handlers hand the point straight on, and
// its release handlers mark that they ran.
std::string Play(const Script& s) {
  Log log;
  SApp app(&log);
  TMouse mouse(&log);
  CVirtualClock clock;
  std::atomic<int> tx{0}, ty{0};
  CPointerPair pair(*s.row, clock, tx, ty);
  pair.SetOutput(&mouse);
  PairRoute route;
  route.touchT = [&](double x, double y) { pair.TouchT(static_cast<int>(x), static_cast<int>(y)); };
  route.touchS = [&](double x, double y) { pair.TouchS(static_cast<int>(x), static_cast<int>(y)); };
  route.releaseT = [&] {
    log.push_back("rT");
    pair.ReleaseT();
  };
  route.releaseS = [&] {
    log.push_back("rS");
    pair.ReleaseS();
  };
  // PSD routes by the pen that reports and hands no handlers over.
  if (s.row->split != PointerPairRow::kSplitNone) pair.SetRoute(route);
  for (const std::string& step : s.steps) {
    if (step == "all") {
      pair.ReleaseAll();
    } else if (step == "leave") {
      pair.EndSecondUser();
    } else if (step.rfind("wait", 0) == 0) {
      clock.Advance(std::stoll(step.substr(4)) * 1000);
      pair.ReleaseOnSilence();
    } else if (step == "t-") {
      pair.ReleaseT();
    } else if (step == "s-") {
      pair.ReleaseS();
    } else if (step[0] == 't') {
      pair.TouchT(std::stoi(step.substr(1)), kY);
    } else if (step[0] == 's') {
      pair.TouchS(std::stoi(step.substr(1)), kY);
    } else {
      const size_t space = step.find(' ');
      const PairPoint points[2] = {ParsePoint(step.substr(0, space)), ParsePoint(step.substr(space + 1))};
      pair.NoteReport();
      pair.RouteSplit(points, kSplit);
    }
  }
  std::string out;
  for (const std::string& e : log) out += (out.empty() ? "" : " ") + e;
  return out;
}

class PointerPairScript : public ::testing::TestWithParam<Script> {};

TEST_P(PointerPairScript, GivesTheExpectedPointerActions) {
  const Script& s = GetParam();
  EXPECT_EQ(s.expected, Play(s));
}

const PointerPairRow* const kIrx = &CZynBoardWorkIRX::kPairRow;
const PointerPairRow* const kLt = &CZynBoardWorkLT::kPairRow;
const PointerPairRow* const kDvt = &CZynBoardWorkDVT::kPairRow;
const PointerPairRow* const kPsd = &CZynBoardWorkPSD::kPairRow;

// Each report on its own, by side (IRX and LT).
const Script kBySide[] = {
    {"IrxEachUserOnHisSideThenBothLift", kIrx, {"T500 T1500", "T510 T1510", "L L"},
     "T+500 S+1500 T>510 S>1510 rT T- rS S-"},
    {"IrxListedTheOtherWayRound", kIrx, {"T1500 T500"}, "T+500 S+1500"},
    {"IrxOneTouchInTheDeadBandMovesNothing", kIrx, {"T951 L", "T969 L"}, ""},
    {"IrxOneTouchOutsideTheBand", kIrx, {"T950 L", "L L", "T970 L"}, "T+950 rS rT T- rS rT S+970"},
    {"IrxPointTwoAloneGoesBySideWithoutABand", kIrx, {"L T962", "L T960"}, "rT S+962 T+960 rS S-"},
    {"LtPointTwoAloneKeepsOutOfTheBand", kLt, {"L T962", "L T951", "L T970"}, "rT S+970"},
    {"IrxPointTwoOnTheLineCountsLeft", kIrx, {"T1200 T960"}, "T+960 S+1200"},
    {"LtPointTwoOnTheLineKeepsTheOrder", kLt, {"T1200 T960"}, "T+1200 S+960"},
    {"BothLeftLetsTGoAndSNeverLifts", kIrx, {"T500 T1500", "T500 T700", "all"},
     "T+500 S+1500 rT T- rS S-"},
    {"BothRightLetsSGo", kLt, {"T500 T1500", "T1200 T1500"}, "T+500 S+1500 rS S-"},
    // A status the frame does not define is no lift: S stays down until the second user leaves.
    {"IrxUndefinedStatusKeepsSDown", kIrx, {"T500 T1500", "T510 U", "leave"},
     "T+500 S+1500 T>510 rS S-"},
};
INSTANTIATE_TEST_SUITE_P(BySide, PointerPairScript, ::testing::ValuesIn(kBySide),
                         [](const ::testing::TestParamInfo<Script>& i) { return std::string(i.param.name); });

// The pointer each point drove is remembered (DVT).
const Script kByAssignment[] = {
    {"TwoOnOneSideDriveItAtTheirMiddle", kDvt, {"T961 T1201", "T963 T1203"}, "S+1081 S>1083"},
    {"SplittingUpEndsTheSharedStroke", kDvt, {"T961 T1201", "T500 T1500"},
     "S+1081 rS S- T+500 S+1500"},
    {"APointThatChangesSidesEndsItsStroke", kDvt, {"T500 T1500", "T1500 T500"},
     "T+500 S+1500 rT T- rS S- S+1500 T+500"},
    {"TwoTouchesInTheBandLeftOfTheSplitMoveNothing", kDvt, {"T958 T1200", "T500 T960"}, ""},
    {"OneTouchLeftLetsSGo", kDvt, {"T500 L"}, "rS T+500"},
    {"TheOtherPointLiftsSKeepsItsPoint", kDvt, {"T500 T1500", "L T1510"},
     "T+500 S+1500 rT T- S>1510"},
    {"TheLeftPointMovesRightAlone", kDvt, {"T500 L", "T1500 L"}, "rS T+500 rT T- S+1500"},
    {"UndefinedStatusReleasesBoth", kDvt, {"T500 T1500", "T500 U", "T958 T1200"},
     "T+500 S+1500 rT T- rS S-"},
    {"BothLiftReleaseBothAndForget", kDvt, {"T500 T1500", "L L", "T1500 T500"},
     "T+500 S+1500 rT T- rS S- S+1500 T+500"},
};
INSTANTIATE_TEST_SUITE_P(ByAssignment, PointerPairScript, ::testing::ValuesIn(kByAssignment),
                         [](const ::testing::TestParamInfo<Script>& i) { return std::string(i.param.name); });

// Release-all, the second user leaving and silence, for every family.
const Script kReleases[] = {
    // The two-point frames release through their handlers (latches, calibration touch); LT and
    // PSD only lift the pointers.
    {"IrxReleaseAllThroughTheHandlers", kIrx, {"t500", "s1500", "all", "all"}, "T+500 S+1500 rT T- rS S-"},
    {"DvtReleaseAllThroughTheHandlers", kDvt, {"s1500", "all"}, "S+1500 rS S-"},
    {"LtReleaseAllLiftsThePointersOnly", kLt, {"t500", "s1500", "all", "all"}, "T+500 S+1500 T- S-"},
    {"PsdReleaseAllLiftsThePointersOnly", kPsd, {"t500", "s1500", "all"}, "T+500 S+1500 T- S-"},
    {"ReleaseAllWithNothingDown", kIrx, {"t500", "t-", "all"}, "T+500 T-"},
    {"LeavingLiftsOnlyS", kLt, {"t500", "s1500", "leave", "leave"}, "T+500 S+1500 rS S-"},
    {"PsdLeavingWithoutHandlers", kPsd, {"s1500", "leave"}, "S+1500 S-"},
    // Silence: only LT counts it, from the last report, and both pointers go.
    {"LtSilenceReleasesBoth", kLt, {"T500 T1500", "wait999", "T510 T1510", "wait999", "wait1"},
     "T+500 S+1500 T>510 S>1510 T- S-"},
    {"LtSilenceReleasesSThatNeverLifts", kLt, {"T500 T1500", "T500 T700", "wait1000", "wait1000"},
     "T+500 S+1500 rT T- S-"},
    {"LtSilenceWithNothingDownDoesNothing", kLt, {"T500 L", "L L", "wait5000"}, "T+500 rS rT T- rS"},
    {"SilenceIsNotCountedWithoutALimit", kIrx, {"T500 T1500", "wait60000"}, "T+500 S+1500"},
    {"PsdSilenceIsTheLoopsAffair", kPsd, {"t500", "wait60000"}, "T+500"},
};
INSTANTIATE_TEST_SUITE_P(Releases, PointerPairScript, ::testing::ValuesIn(kReleases),
                         [](const ::testing::TestParamInfo<Script>& i) { return std::string(i.param.name); });

// T's last point is the work thread's own: a release lands where the style last put it, and a
// touch writes it back.
TEST(PointerPair, TLastPointIsTheWorkThreadsOwn) {
  Log log;
  SApp app(&log);
  TMouse mouse(&log);
  CVirtualClock clock;
  std::atomic<int> tx{0}, ty{0};
  CPointerPair pair(CZynBoardWorkIRX::kPairRow, clock, tx, ty);
  pair.SetOutput(&mouse);
  pair.TouchT(500, kY);
  EXPECT_EQ(500, tx.load());
  EXPECT_EQ(kY, ty.load());
  pair.TouchS(1500, kY);
  pair.PlaceS(1600, kY);
  EXPECT_EQ(1600, pair.SX());
  EXPECT_TRUE(pair.TDown());
  EXPECT_TRUE(pair.SDown());
  pair.ReleaseT();
  pair.ReleaseS();
  EXPECT_FALSE(pair.TDown());
  EXPECT_FALSE(pair.SDown());
  EXPECT_EQ((Log{"T+500", "S+1500", "T-", "S-"}), log);
}

}  // namespace
