/*
 * Drives one lazily created wx event loop, kept in g_pLoop, by alternating pending events, a check
 * of the caller's condition and a short dispatch, until PumpCleanup frees it.
 */
#include "EventPump.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <chrono>
#include <memory>

namespace {
std::unique_ptr<wxEventLoopBase> g_pLoop;

wxEventLoopBase& Loop() {
  if (!g_pLoop) g_pLoop.reset(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
  if (wxEventLoopBase::GetActive() != g_pLoop.get()) wxEventLoopBase::SetActive(g_pLoop.get());
  return *g_pLoop;
}
}  // namespace

void PumpCleanup() {
  // Deactivated before it is freed, so that wx keeps no pointer to a deleted loop.
  if (wxEventLoopBase::GetActive() == g_pLoop.get()) wxEventLoopBase::SetActive(nullptr);
  g_pLoop.reset();
}

bool PumpUntil(const std::function<bool()>& cond, int limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    if (cond()) return true;
    // Tested after cond, so even a limit of 0 gives it one chance.
    if (std::chrono::steady_clock::now() >= end) return false;
    Loop().DispatchTimeout(2);
  }
}

void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
}
