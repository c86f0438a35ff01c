/*
 * Formats printf-style texts and writes them to standard output, with one mutex for the output and
 * another for the set of masks. Message and Error go straight to the writer, while Trace and Out
 * first ask an atomic flag whether any mask is on and only then lock the set for the look-up. The
 * set takes its first content from the environment once, so a later change of the variable has no
 * effect.
 */
#include "Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

namespace zlog {
namespace {

std::mutex& OutMutex() {
  static std::mutex m;
  return m;
}

std::mutex& MaskMutex() {
  static std::mutex m;
  return m;
}

const char kAll[] = "all";

// Whether any mask is enabled: with none (the default), a trace costs one load, not a lock and a
// look-up, on paths that run for every report.
std::atomic<bool> g_bAnyMask{false};

// Enabled masks; filled from BOARD_TRACE on first use.
std::set<std::string>& Masks() {
  // Callers hold MaskMutex. "IPC,Orient" ends one name at the comma and the other at the closing
  // NUL; doubled separators leave an empty name, which is skipped.
  static std::set<std::string> masks = [] {
    std::set<std::string> fromEnv;
    const char* list = getenv(TraceVariable());
    std::string name;
    for (const char* p = list ? list : "";; ++p) {
      if (*p == '\0' || *p == ',' || *p == ':' || *p == ' ') {
        if (!name.empty()) fromEnv.insert(name);
        name.clear();
        if (*p == '\0') break;
      } else {
        name += *p;
      }
    }
    g_bAnyMask = !fromEnv.empty();
    return fromEnv;
  }();
  return masks;
}

bool AnyMask() {
  // Forces the environment to be read before the flag is used; otherwise the flag would stay false
  // until something else called Masks.
  static const bool loaded = [] {
    std::lock_guard<std::mutex> lock(MaskMutex());
    return !Masks().empty();
  }();
  (void)loaded;
  return g_bAnyMask.load(std::memory_order_relaxed);
}

void WriteLine(const char* tag, const char* text, size_t length) {
  char stamp[32];
  time_t now = time(nullptr);
  struct tm tmv;
  localtime_r(&now, &tmv);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmv);
  std::lock_guard<std::mutex> lock(OutMutex());
  fprintf(stdout, "%s %s%.*s\n", stamp, tag, static_cast<int>(length), text);
  fflush(stdout);
}

void WriteStamped(const char* tag, const char* fmt, va_list ap) {
  // Longer texts are cut to 1023 bytes.
  char text[1024];
  vsnprintf(text, sizeof text, fmt, ap);
  WriteLine(tag, text, strlen(text));
}

}  // namespace

void EnableMask(const std::string& mask) {
  std::lock_guard<std::mutex> lock(MaskMutex());
  Masks().insert(mask);
  // Set after Masks(), whose first use assigns the flag from the environment.
  g_bAnyMask = true;
}

void DisableAllMasks() {
  std::lock_guard<std::mutex> lock(MaskMutex());
  Masks().clear();
  g_bAnyMask = false;
}

bool IsMaskEnabled(const std::string& mask) {
  // Comes before the lock because the first AnyMask call takes the same non-recursive mutex.
  if (!AnyMask()) return false;
  std::lock_guard<std::mutex> lock(MaskMutex());
  return Masks().count(mask) != 0 || Masks().count(kAll) != 0;
}

void Message(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  WriteStamped("", fmt, ap);
  va_end(ap);
}

void Error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  WriteStamped("Error: ", fmt, ap);
  va_end(ap);
}

void Trace(const char* mask, const char* fmt, ...) {
  if (!AnyMask() || !IsMaskEnabled(mask)) return;
  va_list ap;
  va_start(ap, fmt);
  WriteStamped("", fmt, ap);
  va_end(ap);
}

void Out(const char* fmt, ...) {
  if (!AnyMask() || !IsMaskEnabled(DebugMask())) return;
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  for (const char* line = text; *line;) {
    // "a\nb\n" gives two lines; the final newline adds no empty third.
    const char* end = strchr(line, '\n');
    const size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
    WriteLine("", line, length);
    if (!end) break;
    line = end + 1;
  }
}

}  // namespace zlog
