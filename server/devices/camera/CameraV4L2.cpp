/*
 * Streams frames from a V4L2 capture node into one unpadded frame buffer and turns that buffer
 * into RGB or gray on request. Open runs OpenDevice, InitDevice and StartCapturing in that order,
 * and Shutdown undoes them in reverse. Capture waits for the node, and Get dequeues a driver
 * buffer, copies it and queues it again, so ToRGB and ToGray read the copy and not driver memory.
 * Once the time without a frame passes kLostLimitUs the stream is shut down, and Reopen starts it
 * again from the remembered node, size and rate.
 */
#include "CameraV4L2.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Log.h"

namespace {

// The position in this table is the index that SetControl and the GetControl methods take, so
// reordering it changes what callers set.
const uint32_t kControlIds[CCameraBase::kControls] = {
    V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_SATURATION, V4L2_CID_HUE,
    V4L2_CID_SHARPNESS,  V4L2_CID_GAIN,     V4L2_CID_EXPOSURE_ABSOLUTE};

constexpr int kRequestedBuffers = 4;
constexpr int kEintrRetries = 100;

// Luma plus a colour difference lies in -258..510: a table clamps it to 0..255 in one load,
// which keeps the per-frame conversion cheap.
struct ClampTable {
  // Added to a value before the lookup: the extremes -258 and 510 land on entries 126 and 894,
  // inside the 1024.
  static constexpr int kOffset = 384;
  unsigned char values[1024];
  ClampTable() {
    for (int i = 0; i < 1024; ++i) {
      const int v = i - kOffset;
      values[i] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
};
const ClampTable kClamp;

// Uses the same clock as monotonic driver stamps, so the values in m_Times can be subtracted from
// one another.
int64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

}  // namespace

// The io object is held by reference and must outlive the camera, because the destructor still
// unmaps and closes through it.
CameraV4L2::CameraV4L2(IV4L2Io& io) : m_Io(io) {
  for (int i = 0; i < kControls; ++i) m_Controls[i] = Control{kControlIds[i], 0, 0, 0};
}

CameraV4L2::~CameraV4L2() { Shutdown(); }

// After -1 callers read errno, which can still be EINTR when every try was interrupted.
int CameraV4L2::Xioctl(unsigned long request, void* arg) {
  int r = -1;
  for (int i = 0; i < kEintrRetries; ++i) {
    r = m_Io.Ioctl(m_nFd, request, arg);
    if (r != -1 || errno != EINTR) break;
  }
  return r;
}

// Printing may change errno, so it is put back: SetFormat and TryFormat decide on it after the
// report.
void CameraV4L2::ReportError(const char* what) const {
  const int err = errno;
  if (!m_bQuiet) zlog::Out("%s error %d, %s\n", what, err, strerror(err));
  errno = err;
}

void CameraV4L2::Complain(const char* fmt, ...) const {
  if (m_bQuiet) return;
  va_list args;
  va_start(args, fmt);
  vfprintf(stderr, fmt, args);
  va_end(args);
  fflush(stderr);
}

bool CameraV4L2::Open(const char* path, int width, int height, int rate) {
  // An earlier stream is released first, so a repeated Open does not leak its descriptor or
  // mappings.
  Shutdown();
  m_nWidth = width;
  m_nHeight = height;
  m_nRate = rate;
  m_nHalfWidth = width / 2;
  m_nLostUs = 0;
  // The width must be even because a YUYV group of four bytes carries two pixels that share their
  // colour values.
  if (!path || width <= 0 || height <= 0 || rate <= 0 || width % 2 || width > 4096 ||
      height > 4096) {
    Complain("Cannot open a camera without a node or with %d x %d at %d\n", width, height, rate);
    return false;
  }
  // Four bytes a pixel leave room for either format: 320 x 240 gives 307200 bytes, of which YUYV
  // fills 153600 and RGB24 230400.
  m_Frame.assign(static_cast<size_t>(width) * height * 4, 0);
  m_strPath = path;
  m_strNode = path;
  if (OpenDevice() && InitDevice() && StartCapturing()) {
    m_bStreaming = true;
    return true;
  }
  // StreamOn was the last step to try, so there is no running stream to stop here; buffers mapped
  // before the failure are released, then the descriptor. The emptied frame makes ToRGB and ToGray
  // return at once, while m_strNode stays for Reopen.
  UninitDevice();
  CloseDevice();
  m_Frame.clear();
  m_Frame.shrink_to_fit();
  m_strPath.clear();
  return false;
}

bool CameraV4L2::OpenDevice() {
  const char* path = m_strPath.c_str();
  struct stat st;
  if (m_Io.Stat(path, &st) == -1) {
    const int err = errno;
    Complain("Cannot identify '%s' :%d, %s\n", path, err, strerror(err));
    return false;
  }
  if (!S_ISCHR(st.st_mode)) {
    Complain("%s is no device\n", path);
    return false;
  }
  // With O_NONBLOCK a dequeue without a ready frame fails instead of blocking, which leaves all
  // waiting to the poll() in WaitForFrame.
  m_nFd = m_Io.Open(path, O_RDWR | O_NONBLOCK);
  if (m_nFd == -1) {
    const int err = errno;
    Complain("Cannot open '%s' :%d, %s\n", path, err, strerror(err));
    return false;
  }
  return true;
}

bool CameraV4L2::InitDevice() {
  const char* path = m_strPath.c_str();
  v4l2_capability cap{};
  if (Xioctl(VIDIOC_QUERYCAP, &cap) == -1) {
    // Nodes of other drivers answer an unknown request with ENOTTY.
    if (errno == EINVAL || errno == ENOTTY)
      Complain("%s is no V4L2 device\n", path);
    else
      ReportError("VIDIOC_QUERYCAP");
    return false;
  }
  if (!(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE)) {
    Complain("%s is no video capture device\n", path);
    return false;
  }
  if (!(cap.capabilities & V4L2_CAP_STREAMING)) {
    Complain("%s does not support streaming i/o\n", path);
    return false;
  }
  // Asks for the driver's default picture area, since a crop rectangle set earlier can outlast the
  // program that set it.
  v4l2_cropcap cropcap{};
  cropcap.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Xioctl(VIDIOC_CROPCAP, &cropcap) == 0) {
    v4l2_crop crop{};
    crop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    crop.c = cropcap.defrect;
    Xioctl(VIDIOC_S_CROP, &crop);  // many drivers cannot crop; that is fine
  }
  // The format is settled before InitMmap because the driver sizes its buffers by it.
  if (!SetFormat()) return false;
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The rate is given as time per frame: a rate of 90 becomes 1/90 of a second.
  parm.parm.capture.timeperframe.numerator = 1;
  parm.parm.capture.timeperframe.denominator = static_cast<uint32_t>(m_nRate);
  if (Xioctl(VIDIOC_S_PARM, &parm) == -1) {
    ReportError("VIDIOC_S_PARM");
    return false;
  }
  QueryControls();
  return InitMmap();
}

// YUYV first, as the image processing's own conversion expects; a camera without it at this
// size (many offer only MJPEG there) is asked for RGB24, which the video library converts to.
// Any other answer, or another size, is refused: the image processing reads exactly this size.
bool CameraV4L2::SetFormat() {
  if (TryFormat(V4L2_PIX_FMT_YUYV)) return true;
  // A failed request ends the search; RGB24 is tried only after the camera answered YUYV with
  // something else.
  if (errno != 0) return false;
  if (TryFormat(V4L2_PIX_FMT_RGB24)) {
    if (!m_bRgbSaid)
      zlog::Message("camera %s: no YUYV at %d x %d; frames come as RGB24", m_strPath.c_str(),
                    m_nWidth, m_nHeight);
    m_bRgbSaid = true;
    return true;
  }
  if (errno != 0) return false;
  Complain("%s does not deliver YUYV or RGB24 %d x %d\n", m_strPath.c_str(), m_nWidth, m_nHeight);
  return false;
}

// errno is 0 after a format the camera answered with something else, set after a failed request.
bool CameraV4L2::TryFormat(uint32_t pixelFormat) {
  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = static_cast<uint32_t>(m_nWidth);
  fmt.fmt.pix.height = static_cast<uint32_t>(m_nHeight);
  fmt.fmt.pix.pixelformat = pixelFormat;
  // The field order is a wish: the answer is compared by pixel format, width and height alone.
  fmt.fmt.pix.field = V4L2_FIELD_INTERLACED;
  if (Xioctl(VIDIOC_S_FMT, &fmt) == -1) {
    ReportError("VIDIOC_S_FMT");
    // Keeps a failure that left errno at 0 from looking like a mere mismatch to SetFormat.
    if (errno == 0) errno = EIO;
    return false;
  }
  errno = 0;
  if (fmt.fmt.pix.pixelformat != pixelFormat || fmt.fmt.pix.width != static_cast<uint32_t>(m_nWidth) ||
      fmt.fmt.pix.height != static_cast<uint32_t>(m_nHeight))
    return false;
  m_nPixelFormat = pixelFormat;
  // For YUYV at width 320 a row is 640 bytes. A reported stride of 0 then becomes 640 and one of
  // 768 stays 768; the upper bound of 1 << 20 keeps the conversion to int positive.
  m_nRowBytes = m_nWidth * (pixelFormat == V4L2_PIX_FMT_YUYV ? 2 : 3);
  // Drivers may leave the stride 0 for "packed"; less than a row is no stride either.
  m_nBytesPerLine = std::max<int>(m_nRowBytes, static_cast<int>(std::min<uint32_t>(
                                                   fmt.fmt.pix.bytesperline, 1u << 20)));
  return true;
}

void CameraV4L2::QueryControls() {
  for (int i = 0; i < kControls; ++i) {
    v4l2_queryctrl q{};
    q.id = m_Controls[i].id;
    if (Xioctl(VIDIOC_QUERYCTRL, &q) == -1) {
      zlog::Out("%d%s\n", i, errno == EINVAL ? " is not supported" : " error");
      // The range 0..0 makes SetControl refuse any value but 0 for this control, and opening goes
      // on without it.
      m_Controls[i].max = m_Controls[i].min = m_Controls[i].def = 0;
      continue;
    }
    m_Controls[i].max = q.maximum;
    m_Controls[i].min = q.minimum;
    m_Controls[i].def = q.default_value;
  }
}

bool CameraV4L2::InitMmap() {
  const char* path = m_strPath.c_str();
  v4l2_requestbuffers req{};
  req.count = kRequestedBuffers;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (Xioctl(VIDIOC_REQBUFS, &req) == -1) {
    if (errno == EINVAL)
      Complain("%s does not support memory mapping\n", path);
    else
      ReportError("VIDIOC_REQBUFS");
    return false;
  }
  // The driver may change the count it was asked for. At least two buffers are required, so that
  // one can be filled while another is being copied.
  if (req.count < 2 || req.count > 32) {
    Complain("Insufficient buffer memory on %s\n", path);
    return false;
  }
  m_Buffers.clear();
  m_Buffers.reserve(req.count);
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (Xioctl(VIDIOC_QUERYBUF, &buf) == -1) ReportError("VIDIOC_QUERYBUF");
    void* start = m_Io.Mmap(buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_nFd, buf.m.offset);
    if (start == MAP_FAILED) {
      ReportError("mmap");
      return false;
    }
    // Recorded as soon as it is mapped, so that a failure on a later buffer leaves UninitDevice a
    // list of exactly the mappings that exist.
    m_Buffers.push_back(Mapped{start, buf.length});
    m_iBuffers = static_cast<int>(m_Buffers.size());
  }
  return true;
}

// Hands all mapped buffers to the driver before switching the stream on, so it has somewhere to
// put the first frames.
bool CameraV4L2::StartCapturing() {
  for (int i = 0; i < m_iBuffers; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = static_cast<uint32_t>(i);
    if (Xioctl(VIDIOC_QBUF, &buf) == -1) {
      ReportError("VIDIOC_QBUF");
      return false;
    }
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Xioctl(VIDIOC_STREAMON, &type) == -1) {
    ReportError("VIDIOC_STREAMON");
    return false;
  }
  return true;
}

// The copy in TakeFrame has to come before the buffer is queued again, because from then on the
// driver may overwrite it. A short frame's buffer goes back too; otherwise each one would shrink
// the pool until nothing could be captured.
const unsigned char* CameraV4L2::Get() {
  v4l2_buffer buf{};
  buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buf.memory = V4L2_MEMORY_MMAP;
  if (Xioctl(VIDIOC_DQBUF, &buf) == -1) return nullptr;
  if (buf.index >= static_cast<uint32_t>(m_iBuffers)) return nullptr;  // a driver fault
  const bool whole = TakeFrame(buf);
  // Only a stamp on the monotonic clock compares with the rest of the road.
  const bool monotonic = (buf.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
  // Seconds and microseconds become nanoseconds: 12 s and 500000 us give 12500000000. A stamp of 0
  // means that no comparable time is known.
  m_Times.stampNs = monotonic ? buf.timestamp.tv_sec * 1000000000LL + buf.timestamp.tv_usec * 1000LL : 0;
  m_Times.takenNs = MonotonicNs();
  if (Xioctl(VIDIOC_QBUF, &buf) == -1) return nullptr;
  return whole ? m_Frame.data() : nullptr;
}

// A frame holds at least every row's pixels at the driver's stride; more (a longer frame, the
// last row's padding) is fine, less is a short frame.
bool CameraV4L2::TakeFrame(const v4l2_buffer& buf) {
  const size_t stride = static_cast<size_t>(m_nBytesPerLine);
  const size_t row = static_cast<size_t>(m_nRowBytes);
  // The last row counts without its padding: with a stride of 768, a row of 640 and 240 rows, 768
  // * 239 + 640 = 184192 bytes are needed.
  const size_t needed = stride * static_cast<size_t>(m_nHeight - 1) + row;
  const Mapped& mapped = m_Buffers[buf.index];
  // The mapping's length is checked as well as the byte count the driver reports, so the copy
  // stays inside the mapping.
  if (buf.bytesused < needed || mapped.length < needed) {
    ++m_nShortFrames;
    if (!m_bShortSaid)
      zlog::Message("camera %s: a frame of %u bytes, %zu needed: dropped (short frames are counted)",
                    m_strPath.c_str(), buf.bytesused, needed);
    m_bShortSaid = true;
    return false;
  }
  const auto* in = static_cast<const unsigned char*>(mapped.start);
  if (stride == row) {
    memcpy(m_Frame.data(), in, row * static_cast<size_t>(m_nHeight));
  } else {
    // Drops the padding after each row, so the converters can walk the frame as one run of pixels.
    for (int y = 0; y < m_nHeight; ++y) memcpy(m_Frame.data() + row * y, in + stride * y, row);
  }
  return true;
}

// Polls the descriptor that PollFd names for the node, which need not be m_nFd itself. The wait is
// in whole milliseconds: 1 us becomes 1 ms and 1001 us become 2 ms, while 0 or less only looks
// without waiting.
CameraV4L2::Ready CameraV4L2::WaitForFrame(int64_t waitUs) {
  const int waitFd = m_Io.PollFd(m_nFd);
  if (waitFd < 0) return kReadyFailed;
  pollfd fds[2] = {{waitFd, POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
  // Rounded up: a wait cut to 0 ms would spin through the last millisecond.
  const int ms = static_cast<int>(std::min<int64_t>((std::max<int64_t>(waitUs, 0) + 999) / 1000, INT_MAX));
  const int n = poll(fds, m_nWakeFd >= 0 ? 2 : 1, ms);
  // A signal counts as a wait without a frame, so Capture adds up the time and tries again.
  if (n < 0) return errno == EINTR ? kReadyNone : kReadyFailed;
  // The wake comes before a frame that is ready at the same moment; that frame stays with the
  // driver for a later Capture. The descriptor is not read here, so it stays raised until its
  // owner drains it.
  if (m_nWakeFd >= 0 && (fds[1].revents & POLLIN)) return kReadyWoken;
  // Error flags count as a frame too: Get then fails, and Capture pauses before it polls again.
  if (fds[0].revents) return kReadyFrame;
  return kReadyNone;
}

// The wait is one poll() on the node, as long as the call may take, so a camera that delivers
// nothing costs no wake-ups; without a wake descriptor it is cut into attempts of attemptUs, so
// that a caller still gets control back that often. The time spent without a frame is measured,
// and a second of it shuts the stream down.
bool CameraV4L2::Capture(long attemptUs, long totalMs) {
  if (!m_bStreaming) return false;
  using Clock = std::chrono::steady_clock;
  // A negative total counts as 0, which still gives one look at the node.
  const auto giveUp = Clock::now() + std::chrono::milliseconds(std::max(totalMs, 0L));
  for (;;) {
    const auto start = Clock::now();
    // Waits no longer than the loss limit allows. With 400000 us already lost the wait is at most
    // 600001 us; the extra microsecond carries a full wait past the limit, which is tested with a
    // strict comparison.
    int64_t waitUs = std::min<int64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(giveUp - start).count(),
        kLostLimitUs - m_nLostUs + 1);
    if (m_nWakeFd < 0) waitUs = std::min<int64_t>(waitUs, std::max(attemptUs, 1L));
    const Ready ready = WaitForFrame(waitUs);
    m_Times.wokeNs = MonotonicNs();
    if (ready == kReadyFrame && Get()) {
      // The loss adds up over calls, and only a delivered frame or a new Open sets it back to 0.
      // With calls of 300 ms each and no frame, the fourth one shuts the stream down.
      m_nLostUs = 0;
      return true;
    }
    // Readable without a frame (a short frame, a failing driver) must not make the loop spin.
    if (ready == kReadyFrame || ready == kReadyFailed)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_nLostUs += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    if (m_nLostUs > kLostLimitUs) {
      Shutdown();
      return false;
    }
    // Here the stream is still running; IsStreaming tells this false from the one after a
    // shutdown.
    if (ready == kReadyWoken || Clock::now() >= giveUp) return false;
  }
}

// Writes width x height x 3 bytes, 230400 at 320 x 240, which the caller's buffer must hold;
// without a frame buffer it leaves the target untouched.
void CameraV4L2::ToRGB(unsigned char* rgb) {
  if (m_Frame.empty()) return;
  const unsigned char* in = m_Frame.data();
  if (m_nPixelFormat == V4L2_PIX_FMT_RGB24) {
    memcpy(rgb, in, static_cast<size_t>(m_nWidth) * m_nHeight * 3);
    return;
  }
  const unsigned char* clamp = kClamp.values + ClampTable::kOffset;
  const int quads = m_nHalfWidth * m_nHeight;
  for (int i = 0; i < quads; ++i, in += 4, rgb += 6) {
    // Both pixels of a group share u and v, so the colour differences are worked out once. With y0
    // = 100, u = 128 and v = 228, dR is 150, dG 75 and dB 0, which gives 250, 25, 100.
    const int y0 = in[0], u = in[1], y1 = in[2], v = in[3];
    const int dR = (3 * v - 384) >> 1;
    const int dG = (3 * u + 6 * v - 1152) >> 3;
    const int dB = (129 * u - 16512) >> 6;
    rgb[0] = clamp[y0 + dR];
    rgb[1] = clamp[y0 - dG];
    rgb[2] = clamp[y0 + dB];
    rgb[3] = clamp[y1 + dR];
    rgb[4] = clamp[y1 - dG];
    rgb[5] = clamp[y1 + dB];
  }
}

// Writes the brightness three times per pixel, so the result has the same layout and size as that
// of ToRGB.
void CameraV4L2::ToGray(unsigned char* rgb) {
  if (m_Frame.empty()) return;
  memset(rgb, 0, static_cast<size_t>(m_nWidth) * m_nHeight * 3);
  const unsigned char* in = m_Frame.data();
  if (m_nPixelFormat == V4L2_PIX_FMT_RGB24) {
    // Luma of full-range BT.601, in 1/256 steps.
    const size_t pixels = static_cast<size_t>(m_nWidth) * m_nHeight;
    // The weights 77, 150 and 29 add up to 256, so white stays 255 after the shift and no clamping
    // is needed.
    for (size_t i = 0; i < pixels; ++i, in += 3, rgb += 3)
      rgb[0] = rgb[1] = rgb[2] = static_cast<unsigned char>((77 * in[0] + 150 * in[1] + 29 * in[2]) >> 8);
    return;
  }
  const int quads = m_nHalfWidth * m_nHeight;
  for (int i = 0; i < quads; ++i, in += 4, rgb += 6) {
    // Bytes 0 and 2 of a YUYV group are the brightness of its two pixels; the colour bytes between
    // them are skipped.
    rgb[0] = rgb[1] = rgb[2] = in[0];
    rgb[3] = rgb[4] = rgb[5] = in[2];
  }
}

bool CameraV4L2::SetControl(int index, int value) {
  if (index < 0 || index >= kControls) return false;
  const Control& c = m_Controls[index];
  // The limits are those QueryControls read at the last opening, so a value outside them never
  // reaches the driver.
  if (value > c.max || value < c.min) return false;
  if (m_nFd < 0) return false;
  v4l2_control ctrl{};
  ctrl.id = c.id;
  ctrl.value = value;
  if (Xioctl(VIDIOC_S_CTRL, &ctrl) == -1) {
    fprintf(stderr, "%derror setting\n", index);
    return false;
  }
  return true;
}

bool CameraV4L2::Reopen() {
  if (m_strNode.empty()) return false;
  // A copy, because Open assigns m_strNode while it still holds the path it was given.
  const std::string node = m_strNode;
  // Quiet only when the try before this one failed too, so the first failure after a success is
  // still explained.
  m_bQuiet = m_bReopenFailed;
  const bool opened = Open(node.c_str(), m_nWidth, m_nHeight, m_nRate);
  m_bQuiet = false;
  m_bReopenFailed = !opened;
  return opened;
}

// Looks the node up without opening it, so it also works while the stream is down.
bool CameraV4L2::NodeExists() {
  struct stat st;
  return !m_strNode.empty() && m_Io.Stat(m_strNode.c_str(), &st) == 0;
}

int CameraV4L2::GetControlMin(int index) {
  return index >= 0 && index < kControls ? m_Controls[index].min : 0;
}
int CameraV4L2::GetControlMax(int index) {
  return index >= 0 && index < kControls ? m_Controls[index].max : 0;
}
int CameraV4L2::GetControlDefault(int index) {
  return index >= 0 && index < kControls ? m_Controls[index].def : 0;
}

void CameraV4L2::StopCapturing() {
  if (!m_bStreaming) return;
  // Cleared before the request, so another Shutdown does not switch the stream off twice.
  m_bStreaming = false;
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Xioctl(VIDIOC_STREAMOFF, &type) == -1) ReportError("VIDIOC_STREAMOFF");
}

void CameraV4L2::UninitDevice() {
  for (const Mapped& m : m_Buffers) {
    if (m_Io.Munmap(m.start, m.length) == -1) {
      ReportError("munmap");
      break;
    }
  }
  m_Buffers.clear();
  m_iBuffers = 0;
}

void CameraV4L2::CloseDevice() {
  if (m_nFd < 0) return;
  if (m_Io.Close(m_nFd) == -1) ReportError("close");
  // Forgotten even when closing fails, since the number may by then belong to another open file.
  m_nFd = -1;
}

// The stream stops before its buffers are unmapped, and the descriptor goes last because stopping
// needs it. Each step does nothing when there is nothing to release, so this can be called in any
// state.
void CameraV4L2::Shutdown() {
  StopCapturing();
  UninitDevice();
  CloseDevice();
}
