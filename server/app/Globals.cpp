/*
 * Defines the shared flags with their starting values; the port starts at -1.
 */
#include "Globals.h"

std::atomic<bool> g_bWhiteboardStarted{false};
std::atomic<bool> g_bInBoardFrame{false};
std::atomic<int> g_nDualPort{-1};
