// Process-wide flags of board-server, set by the local link and read by the pen styles and the
// side keys. They are touched by the main and the work thread, hence atomic.
#pragma once

#include <atomic>

extern std::atomic<bool> g_bWhiteboardStarted;  // the whiteboard application said "Start"
extern std::atomic<bool> g_bInBoardFrame;       // "InBoardFrm" / "NotInBoardFrm"
extern std::atomic<int> g_nDualPort;            // port of the last "StartDual"/"StartDualSplit"
