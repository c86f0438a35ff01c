// Logging for all four programs.
//
// Everything goes to standard output, one line per call, written under one lock so that lines of
// different threads never interleave, and flushed at once so that a reader of a pipe sees it now.
// Trace lines carry a mask; only enabled masks are printed. Plain trace texts ("OnReleaseT", ...)
// go out without a time stamp, exactly as given.
#pragma once

#include <string>

namespace zlog {

// Enables the trace mask (e.g. "DevNotify"). Thread-safe.
void EnableMask(const std::string& mask);
bool IsMaskEnabled(const std::string& mask);

// Time-stamped lines: "%Y-%m-%d %H:%M:%S <text>".
void Message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* mask, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A raw trace text to standard output, without time stamp (the caller writes any line end).
void Out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zlog
