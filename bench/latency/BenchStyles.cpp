/*
 * Builds the table of board styles that the benchmarks play. Each row gives an encoder, which
 * turns a raw position and a touch flag into report bytes, and FromRow adds the label and
 * configuration section found under the encoder's code.
 */
#include "BenchStyles.h"

#include "EtpdReport.h"
#include "IrFrameReports.h"
#include "PenReports.h"
#include "StyleTable.h"
#include "TouchReport.h"

namespace {

std::vector<uint8_t> UiReport(double x, double y, bool touch) {
  int a = 0, b = 0;
  penreport::UiValues(x, y, a, b);
  return penreport::Ui(touch ? penreport::kUiTouch : penreport::kUiLift, a, b, 100);
}

// The two-point touch frames: one finger, point 2 lifted.
template <uint8_t kId>
std::vector<uint8_t> TouchReport(double x, double y, bool touch) {
  // The id is a template parameter, so each instance is a plain function that fits the encoder's
  // report field without a capturing lambda.
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  return touchreport::Frame(kId, touch ? touchreport::Touch(ix, iy) : touchreport::Lift(ix, iy));
}

BenchStyle FromRow(BenchEncoder encoder) {
  const styles::StyleRow* row = styles::Row(encoder.code);
  // A code without a style row still gives an entry, labelled "?" and with a null section.
  return {std::move(encoder), row ? row->label : "?", row ? row->section : nullptr};
}

}  // namespace

namespace benchstyles {

// The latency benchmark takes entries 0 and 1 by index, as the serial and HID reports it also
// feeds to direct-inject, so these two must stay first and in this order. An added row needs
// kStyleCount raised with it.
const BenchStyle kStyles[kStyleCount] = {
    FromRow({20, "serial", 0, 0, false, 16384,
             [](double x, double y, bool touch) {
               return etpd::Report(etpd::kPen1, touch ? etpd::kTouch : etpd::kUp, static_cast<int>(x), static_cast<int>(y));
             }}),
    // The same board over HID: what the simulated HID road itself costs, beside the UI board.
    FromRow({20, "hid", 0, 0, false, 16384,
             [](double x, double y, bool touch) {
               return etpd::Report(etpd::kPen1, touch ? etpd::kTouch : etpd::kUp, static_cast<int>(x), static_cast<int>(y));
             }}),
    FromRow({2, "serial", 0x10C4, 0x2002, false, 4095,
             [](double x, double y, bool touch) {
               // The cast drops the fraction: a stroke position of 3000 on the 16384 scale becomes
               // 749.8 on this board's 4095 range and is sent as 749.
               return penreport::Ps(0xEE, touch ? penreport::kContact : penreport::kLift, static_cast<int>(x),
                                    static_cast<int>(y));
             }}),
    FromRow({4, "serial", 0x10C4, 0x2004, false, 4095,
             [](double x, double y, bool touch) {
               return penreport::Ps(penreport::kPsdPen1, touch ? penreport::kContact : penreport::kLift,
                                    static_cast<int>(x), static_cast<int>(y));
             }}),
    FromRow({13, "hid", 0x1314, 0x200D, true, 13435, UiReport}),
    FromRow({7, "hid", 0x1314, 0x2007, false, 32767,
             [](double x, double y, bool touch) {
               // A lift carries no position here, unlike the other styles. The 20 that follows is
               // irModel, for which the latency benchmark loads handshake rules before plugging
               // the board.
               return touch ? irframe::At(irframe::kTouch, static_cast<int>(x), static_cast<int>(y)) : irframe::Lift();
             },
             20}),
    FromRow({10, "hid", 0x1314, 0x200A, true, 32767, TouchReport<touchreport::kIrxId>}),
    FromRow({17, "hid", 0x1314, 0x2011, true, 32767, TouchReport<touchreport::kDvtId>}),
};

}  // namespace benchstyles
