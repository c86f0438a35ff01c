// The board styles the benchmarks play through SimBoardPeer: how each board is plugged and what
// its reports look like (the PS, PSD and UI boards with the ids of the tests' catalogue, the IR,
// IRX and DVT frames with those of their catalogues).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// How the benchmarks plug a family's board and encode its reports.
struct BenchEncoder {
  int code;              // the style row: name and configuration section come from it
  const char* kind;      // "hid" or "serial"
  uint16_t vendorId;     // 0: SimBoardPeer's default ETPD board of that kind
  uint16_t productId;
  bool raw;              // whole HID input reports (UI) instead of payloads
  double rawMax;         // the raw range played, 0..rawMax (ETPD: 1..16384)
  // The report for a raw position, as a contact (touch) or a lift.
  std::function<std::vector<uint8_t>(double x, double y, bool touch)> report;
  int irModel = 0;  // an IR frame of this model: its handshake's reply rules (ir-model-NN.sim)
};

// One board style as the benchmarks play it: its encoder and what its style row says.
struct BenchStyle : BenchEncoder {
  const char* name;     // the style's label ("ETPD", "IRX", ...)
  const char* section;  // configuration section
};

namespace benchstyles {

constexpr int kStyleCount = 8;
extern const BenchStyle kStyles[kStyleCount];

}  // namespace benchstyles
