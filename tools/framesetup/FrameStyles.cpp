#include "FrameStyles.h"

namespace framestyles {
namespace {

// IR measures in the daemon (windows 0..10, 3..20, 10..80 for "auto1".."auto3"); the two-point
// frames report one size per touch (the third report's) and the tool averages nothing itself.
// The UI frame reports no sizes; its only setting here is the speed-first switch.
const Row kRows[] = {
    {"ZynBoardWorkIR", "IR touch frame", true, true, 5, false},
    {"ZynBoardWorkIRX", "IRX touch frame", true, false, 5, false},
    {"ZynBoardWorkDVT", "DVT touch frame", true, false, 1, false},
    {"ZynBoardWorkUI", "UI touch frame", false, false, 0, true},
};

}  // namespace

const Row* Find(const std::string& section) {
  for (const Row& r : kRows)
    if (section == r.section) return &r;
  return nullptr;
}

}  // namespace framestyles
