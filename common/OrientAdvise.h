// The texts board-server advises a tool during a run of collected points (at most three bytes:
// the advise carries four with the closing NUL).
#pragma once

// A target was taken; the tool moves on to the next one.
constexpr const char* kTakenAdvise = "fin";
// The touch could not belong to the current target and was not taken; the target stays.
constexpr const char* kRejectedAdvise = "off";
