// Linked into every test program: trace lines on, as CTest runs them, so that a test program run
// by hand checks the same output. A BOARD_TRACE of the caller's own is kept.
#include <cstdlib>

namespace {

const bool kTraceOn = [] { return setenv("BOARD_TRACE", "all", 0) == 0; }();

}  // namespace
