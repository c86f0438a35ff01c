// Runs the main thread's event loop while a test waits for something to happen.
#pragma once

#include <functional>

// Dispatches events until cond() holds; false when it still does not after limitMs (a safety
// bound against a hanging test, not a measurement).
bool PumpUntil(const std::function<bool()>& cond, int limitMs = 5000);
// Dispatches events for about ms milliseconds.
void PumpFor(int ms);
// Ends the loop; call before the toolkit is cleaned up.
void PumpCleanup();
