// Reports of the IR touch frame (style 7) as the frame sends them, and the reply rules of its
// start-up handshake, for tests and benchmarks that play the frame through board-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace irframe {

constexpr uint8_t kTouch = 0xB1;
constexpr uint8_t kTouchBounce = 0xB2;
constexpr uint8_t kLifted = 0xAA;

// 16 bytes: code in byte 2, then the shadow's edges (big-endian) each with its weight, XOR check.
std::vector<uint8_t> Edges(uint8_t code, int x1, int wx1, int x2, int wx2, int y1, int wy1, int y2, int wy2);
// A touch whose shadow is `width` units wide on both axes (odd) and that the driver decodes to
// exactly (rawX, rawY), integers in 1/256 frame units: the weights carry the fraction.
std::vector<uint8_t> At(uint8_t code, int rawX, int rawY, int width = 5);
// A touch of this size (its extent along x) near the frame's middle.
std::vector<uint8_t> Sized(int size);
// Any other code, bytes 3.. zero.
std::vector<uint8_t> Code(uint8_t code);
std::vector<uint8_t> Lift();

// The board-sim lines of a frame model's handshake file (comments and blank lines dropped).
std::vector<std::string> ModelRules(const std::string& dataDir, int model);

}  // namespace irframe
