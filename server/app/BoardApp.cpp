/*
 * Keeps one process-wide application pointer, atomic but not owned, null until set.
 */
#include "BoardApp.h"

#include <atomic>

namespace {
std::atomic<IBoardApp*> g_pBoardApp{nullptr};
}

IBoardApp* GetBoardApp() { return g_pBoardApp.load(); }

void SetBoardApp(IBoardApp* app) { g_pBoardApp.store(app); }
