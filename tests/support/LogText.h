// Log output as tests compare it: each line's time stamp ("2026-12-16 10:28:53 ") taken off, so
// that a test states the text of its trace lines and nothing about the clock.
#pragma once

#include <cctype>
#include <string>

inline std::string Unstamped(const std::string& text) {
  static const char kPattern[] = "dddd-dd-dd dd:dd:dd ";
  const size_t stampLength = sizeof kPattern - 1;
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    bool stamped = end - start > stampLength;
    for (size_t i = 0; stamped && i < stampLength; ++i) {
      const char c = text[start + i];
      stamped = kPattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == kPattern[i];
    }
    out.append(text, stamped ? start + stampLength : start, end - (stamped ? start + stampLength : start));
    start = end;
  }
  return out;
}
