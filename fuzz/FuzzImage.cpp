// Camera frames of any content and size through the image processing of a camera board: the spot
// finder, the classifier, the blink decoder and the touch tracks, called directly on the
// caller's thread (not the capture thread, not the camera).
//
// Input: format (bit 0: YUYV, else RGB), width and height (one byte each, 1..256 pixels), the
// scan window (four bytes, scaled to the frame), then frames of width x height pixels (YUYV: 4
// bytes for 2 pixels; RGB: 3 bytes a pixel), the last cut short at the input's end (the missing
// bytes read as 0). The first frame is the learned background; each later one (at most 8 an
// input, since the spot finder's pass over a whole picture is the cost of an input) is processed
// and every result queued is taken as a report. A frame smaller than the processed 320 x 240
// picture is tiled over it, so small inputs still light whole areas; a larger one is cut.
//
// YUYV frames are turned into RGB here with the BT.601 integer formula: the capture code's own
// conversion belongs to the camera's capture, which this target leaves out.
//
// State: the processing persists across inputs as a camera that keeps running does (background,
// blink rhythm, tracks, queue), since making it per input costs three picture buffers; the
// background is learned afresh from each input's first frame.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "CameraBase.h"
#include "FuzzSupport.h"
#include "ProcessImage.h"

namespace {

using fuzzsupport::Bytes;

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

// One frame of the input as the processed RGB picture, tiled or cut.
void ToPicture(const std::vector<uint8_t>& frame, bool yuyv, int width, int height, uint8_t* rgb) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  if (yuyv) {
    for (int i = 0; i + 1 < width * height; i += 2) {
      const uint8_t* q = &frame[static_cast<size_t>(i) * 2];
      const int u = q[1] - 128, v = q[3] - 128;
      for (int k = 0; k < 2; ++k) {
        const int y = q[2 * k];
        uint8_t* p = &pixels[static_cast<size_t>(i + k) * 3];
        p[0] = Clamp(y + ((359 * v) >> 8));
        p[1] = Clamp(y - ((88 * u + 183 * v) >> 8));
        p[2] = Clamp(y + ((454 * u) >> 8));
      }
    }
  } else {
    memcpy(pixels.data(), frame.data(), pixels.size());
  }
  // Each source row tiled once across the picture's width, then copied down.
  const size_t rowBytes = static_cast<size_t>(kCamWidth) * 3;
  for (int y = 0; y < std::min(height, kCamHeight); ++y) {
    uint8_t* row = rgb + y * rowBytes;
    const uint8_t* src = &pixels[static_cast<size_t>(y) * width * 3];
    for (size_t x = 0; x < rowBytes; x += static_cast<size_t>(width) * 3)
      memcpy(row + x, src, std::min(static_cast<size_t>(width) * 3, rowBytes - x));
  }
  for (int y = height; y < kCamHeight; ++y)
    memcpy(rgb + y * rowBytes, rgb + (y % height) * rowBytes, rowBytes);
}

CCameraBase g_Camera;  // the processing never reaches it outside the capture
std::unique_ptr<CProcessImage> g_Processing;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietProcess();
  g_Processing = std::make_unique<CProcessImage>(&g_Camera, CCamSettings());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const bool yuyv = in.Byte() & 1;
  int width = in.Byte() + 1;
  const int height = in.Byte() + 1;
  if (yuyv && width % 2) ++width;  // YUYV carries pixels in pairs
  const int w[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  CProcessImage& p = *g_Processing;
  p.SetScanWindow(w[1] * kCamWidth / 255, w[0] * kCamWidth / 255, w[2] * kCamHeight / 255,
                  w[3] * kCamHeight / 255);
  const size_t frameBytes = static_cast<size_t>(width) * height * (yuyv ? 2 : 3);
  std::vector<uint8_t> frame(frameBytes);
  for (int n = 0; n < 9 && (n == 0 || !in.Empty()); ++n) {
    const std::string bytes = in.Take(frameBytes);
    std::fill(frame.begin(), frame.end(), 0);
    std::copy(bytes.begin(), bytes.end(), frame.begin());
    ToPicture(frame, yuyv, width, height, n == 0 ? p.Background() : p.Current());
    if (n == 0) continue;
    p.ProcessFrame();
    CamReport report;
    while (p.GetReport(&report)) {
    }
  }
  return 0;
}
