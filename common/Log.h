// Logging for all four programs.
//
// Everything goes to standard output (the journal, for the daemon), one time-stamped line per
// event, written under one lock so that lines of different threads never interleave, and flushed
// at once so that a reader of a pipe sees it now. Messages and errors are always written. Trace
// lines carry a mask and are written only when their mask is enabled: none is by default; the
// environment variable BOARD_TRACE names the masks to enable ("IPC,Orient", or "all"), which is
// how developers and the tests see them.
#pragma once

#include <string>

namespace zlog {

// The mask of the short debug texts written with Out.
inline const char* DebugMask() { return "Debug"; }
// The environment variable that enables masks at start-up.
inline const char* TraceVariable() { return "BOARD_TRACE"; }

// Enables the trace mask (e.g. "DevNotify"; "all" enables every mask). Thread-safe.
void EnableMask(const std::string& mask);
void DisableAllMasks();
// True when the mask is enabled, by EnableMask or by BOARD_TRACE.
bool IsMaskEnabled(const std::string& mask);

// Time-stamped lines: "%Y-%m-%d %H:%M:%S <text>".
void Message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* mask, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A short debug text ("OnReleaseT\n", "_________socket is ok 0\n"), traced under DebugMask():
// each line of it becomes one time-stamped line.
void Out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zlog
