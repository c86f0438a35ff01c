// The pen's true paths for the stroke benchmark, in screen pixels, and how a drawn path is
// measured against one.
#pragma once

#include <string>
#include <vector>

namespace strokepaths {

struct Pt {
  double x;
  double y;
};

// A shape as a fine polyline: "star" (a five-pointed star drawn in one stroke), "circle",
// "script" (loops like joined-up handwriting).
std::vector<Pt> Shape(const std::string& name);
// The pen's positions along the polyline at a constant speed, one per report.
std::vector<Pt> Sample(const std::vector<Pt>& line, double pxPerReport);
// Distance from p to the nearest point of the polyline.
double DistanceTo(const std::vector<Pt>& line, Pt p);
// Gaussian noise of standard deviation sigma, the same sequence for the same seed.
class CJitter {
 public:
  explicit CJitter(unsigned seed) : m_State(seed * 2654435761u + 1) {}
  double Next(double sigma);

 private:
  double Uniform();
  unsigned long long m_State;
};

}  // namespace strokepaths
