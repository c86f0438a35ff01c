/*
 * Encodes pen reports byte by byte and repeats the driver's arithmetic for the UI board, so that a
 * test can work out what to send and what to expect. UiRotate and UiValues both go through polar
 * form, in opposite directions.
 */
#include "PenReports.h"

#include <cmath>

#include "EtpdReport.h"

namespace penreport {
namespace {

constexpr double kUiRotation = 0.7853975;  // the board's constant, not exactly pi / 4

uint8_t Six(int v) { return static_cast<uint8_t>(v & 0x3F); }

}  // namespace

std::vector<uint8_t> Ps(uint8_t header, uint8_t status, int rawX, int rawY) {
  // A raw value of 1000 travels as 15 and 40, since 15 * 64 + 40 = 1000.
  return etpd::WithCheck({header, 0, status, Six(rawY >> 6), Six(rawY), Six(rawX >> 6), Six(rawX), 0});
}

std::vector<uint8_t> PsSize(int value) {
  return etpd::WithCheck({0xEE, 0, kSize, 0, static_cast<uint8_t>(value), 0, 0, 0});
}

std::vector<uint8_t> PsdSize(uint8_t header, int value) {
  return etpd::WithCheck({header, 0, kSize, 0, static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value), 0, 0});
}

std::vector<uint8_t> Ui(uint8_t code, int a, int b, int strength) {
  // The offset keeps negative values of b unsigned: -1 is stored as 0x3FFF.
  const int stored = b + 0x4000;
  return {3, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(stored),
          static_cast<uint8_t>(stored >> 8), 0, code, static_cast<uint8_t>(strength)};
}

void UiRotate(int a, int b, double& rawX, double& rawY) {
  const double r = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
  // With a at zero the quotient does not exist, so the sign of b picks the quarter turn.
  const double phi = a != 0 ? std::atan(static_cast<double>(b) / a) : (b > 0 ? M_PI / 2 : b < 0 ? -M_PI / 2 : 0);
  rawX = r * std::sin(kUiRotation - phi);
  rawY = r * std::cos(kUiRotation - phi);
}

void UiValues(double rawX, double rawY, int& a, int& b) {
  const double r = std::sqrt(rawX * rawX + rawY * rawY);
  const double phi = kUiRotation - std::atan2(rawX, rawY);
  a = static_cast<int>(std::lround(r * std::cos(phi)));
  b = static_cast<int>(std::lround(r * std::sin(phi)));
}

float UiWeight(int b) {
  // The weight falls from 0.4 at b = 0 through 0.25 at 4750 to 0.1, where the cap holds it.
  const double spread = std::fabs(static_cast<double>(b)) < 9500 ? std::fabs(static_cast<double>(b)) : 9500;
  return static_cast<float>(0.4 - 0.3 * spread / 9500);
}

std::string ReportLine(const std::vector<uint8_t>& bytes) { return "report " + etpd::Hex(bytes); }
std::string RawLine(const std::vector<uint8_t>& bytes) { return "raw " + etpd::Hex(bytes); }

}  // namespace penreport
