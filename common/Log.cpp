#include "Log.h"

#include <cstdarg>
#include <cstdio>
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

std::set<std::string>& Masks() {
  static std::set<std::string> masks;
  return masks;
}

void WriteStamped(const char* tag, const char* fmt, va_list ap) {
  char text[1024];
  vsnprintf(text, sizeof text, fmt, ap);
  char stamp[32];
  time_t now = time(nullptr);
  struct tm tmv;
  localtime_r(&now, &tmv);
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmv);
  std::lock_guard<std::mutex> lock(OutMutex());
  fprintf(stdout, "%s %s%s\n", stamp, tag, text);
  fflush(stdout);
}

}  // namespace

void EnableMask(const std::string& mask) {
  std::lock_guard<std::mutex> lock(MaskMutex());
  Masks().insert(mask);
}

bool IsMaskEnabled(const std::string& mask) {
  std::lock_guard<std::mutex> lock(MaskMutex());
  return Masks().count(mask) != 0;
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
  if (!IsMaskEnabled(mask)) return;
  va_list ap;
  va_start(ap, fmt);
  WriteStamped("", fmt, ap);
  va_end(ap);
}

void Out(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::lock_guard<std::mutex> lock(OutMutex());
  vfprintf(stdout, fmt, ap);
  fflush(stdout);
  va_end(ap);
}

}  // namespace zlog
