// Time source of the pointer injection: the release time for double taps and the short pauses of
// a right click. It is the work thread's clock, so that tests substitute one clock for both.
#pragma once

#include "WorkClock.h"

using CMouseCtrlClock = CWorkClock;
