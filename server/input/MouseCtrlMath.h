// Conversions shared by the pointer variants.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

// Truncates toward zero; out-of-range results (odd weights in the configuration) are clamped
// instead of being undefined, and NaN gives 0.
inline int MouseTrunc(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// |a - b| without overflow, whatever the positions a conversion produced.
inline int64_t MouseDist(int a, int b) {
  int64_t d = static_cast<int64_t>(a) - b;
  return d < 0 ? -d : d;
}
