// Reports of the PS, PSD and UI pen boards as the boards send them, and what the driver makes of
// them, for tests that play these boards through board-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace penreport {

// PS and PSD: 8 bytes, header, status, Y then X in six-bit halves, XOR check byte.
constexpr uint8_t kPsdPen1 = 0xAA;  // PSD's first pen (PS takes either header)
constexpr uint8_t kPsdPen2 = 0xEE;
constexpr uint8_t kSize = 0x50;
constexpr uint8_t kContact = 0x51;
constexpr uint8_t kLift = 0x61;
constexpr uint8_t kTimedContact = 0x62;

// A position report, raw 0..4095 on both axes.
std::vector<uint8_t> Ps(uint8_t header, uint8_t status, int rawX, int rawY);
// Contact-size reports: PS carries 8 bits in byte 4, PSD 16 bits in bytes 4-5.
std::vector<uint8_t> PsSize(int value);
std::vector<uint8_t> PsdSize(uint8_t header, int value);

// UI: a whole HID input report: identifier 3, a, b + 0x4000 (little-endian), validity, code,
// signal strength.
constexpr uint8_t kUiTouch = 0x60;
constexpr uint8_t kUiLift = 0x61;
constexpr uint8_t kUiFront = 0x69;
constexpr uint8_t kUiBack = 0x65;
std::vector<uint8_t> Ui(uint8_t code, int a, int b, int strength = 100);
// The board position the driver computes from a and b (its 45-degree rotation).
void UiRotate(int a, int b, double& rawX, double& rawY);
// The a and b that come closest to a board position.
void UiValues(double rawX, double rawY, int& a, int& b);
// Weight of the new position in the driver's smoothing for this b.
float UiWeight(int b);

// board-sim lines: "report ..." sends a payload behind the HID framing (or on the serial line),
// "raw ..." a whole HID input report.
std::string ReportLine(const std::vector<uint8_t>& bytes);
std::string RawLine(const std::vector<uint8_t>& bytes);

}  // namespace penreport
