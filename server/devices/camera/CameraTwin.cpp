/*
 * Imitates a V4L2 capture device in user space: Ioctl takes the mutex and hands each request to a
 * handler that works on the shared format, control and buffer state. A buffer goes round from the
 * reader to m_Queued, is filled by MakeFrame, waits in m_Done and returns to the reader through
 * DequeueBuffer. No thread runs here; CatchUp makes the frames that have fallen due when the
 * reader polls or dequeues. Rearm then turns the new state into a timer descriptor, so code that
 * changes queues or streaming has to end with it. Callers open, set the format, request and queue
 * buffers, then start the stream.
 */
#include "CameraTwin.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The picture controls of a typical UVC camera of this kind.
struct TwinControl {
  uint32_t id;
  const char* name;
  int min, max, step, def;
};
// The order is part of the contract: m_ControlValues runs parallel to this table, and MakeFrame
// reads slots 0, 5 and 6 as brightness, gain and exposure. Inserting or moving a row means
// changing those indices too.
const TwinControl kTwinControls[] = {
    {V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0},
    {V4L2_CID_CONTRAST, "Contrast", 0, 100, 1, 50},
    {V4L2_CID_SATURATION, "Saturation", 0, 100, 1, 64},
    {V4L2_CID_HUE, "Hue", -40, 40, 1, 0},
    {V4L2_CID_SHARPNESS, "Sharpness", 0, 7, 1, 3},
    {V4L2_CID_GAIN, "Gain", 0, 100, 1, 0},
    {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure (Absolute)", 1, 5000, 1, CCameraScene::kReferenceExposure},
};

// Frame sizes it offers, and the rates at each (frames per second, fastest first).
struct TwinMode {
  // A zero in rates fills an unused slot, and SetParm skips it.
  uint32_t width, height;
  uint32_t rates[3];
};
const TwinMode kModes[] = {{640, 480, {30, 15, 0}}, {320, 240, {90, 60, 30}}, {160, 120, {90, 30, 0}}};

// Spacing of the made-up mmap offsets: buffer 2 sits at 0x200000, and Mmap divides by the step to
// get the index back. The offsets are only tokens, so they need not match any real layout.
constexpr uint32_t kBufferOffsetStep = 0x100000;

// Picks the mode with the smallest sum of width and height differences. A request for 352x288
// scores 480, 80 and 360 against the three modes and gets 320x240. On a tie the earlier entry
// stays, so 480x360, at 280 from both larger modes, gets 640x480.
const TwinMode& NearestMode(uint32_t width, uint32_t height) {
  const TwinMode* best = &kModes[0];
  // Negative means nothing measured yet, so the first mode is taken whatever its distance.
  long bestDiff = -1;
  for (const TwinMode& m : kModes) {
    long diff = labs(static_cast<long>(m.width) - static_cast<long>(width)) +
                labs(static_cast<long>(m.height) - static_cast<long>(height));
    if (bestDiff < 0 || diff < bestDiff) {
      best = &m;
      bestDiff = diff;
    }
  }
  return *best;
}

}  // namespace

CCameraTwin::CCameraTwin(std::string node, std::shared_ptr<CCameraScene> scene,
                         CameraTwinFaults faults)
    : m_strNode(std::move(node)),
      m_pScene(scene ? std::move(scene) : std::make_shared<CCameraScene>()),
      m_Faults(std::move(faults)),
      m_nPixelFormat(V4L2_PIX_FMT_YUYV) {
  for (const TwinControl& c : kTwinControls) m_ControlValues.push_back(c.def);
  // The monotonic clock matches steady_clock on Linux, which lets Rearm pass its time points as
  // absolute expiry times. Non-blocking matters because Rearm reads the descriptor with the mutex
  // held and would otherwise hang on an unexpired timer.
  m_nTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

CCameraTwin::~CCameraTwin() {
  if (m_nTimerFd >= 0) close(m_nTimerFd);
}

// Reports an error as a system call does, through errno and -1, so a handler can return it
// directly.
int CCameraTwin::Fail(int err) const {
  errno = err;
  return -1;
}

// The missing-control fault is looked up first, so querying, setting and getting such a control
// are refused alike.
int CCameraTwin::FindControl(uint32_t id) const {
  if (std::find(m_Faults.missingControls.begin(), m_Faults.missingControls.end(), id) !=
      m_Faults.missingControls.end())
    return -1;
  for (size_t i = 0; i < std::size(kTwinControls); ++i)
    if (kTwinControls[i].id == id) return static_cast<int>(i);
  return -1;
}

int CCameraTwin::Stat(const char* path, struct stat* st) {
  if (!path || m_strNode != path || m_pScene->Gone()) return Fail(ENOENT);
  memset(st, 0, sizeof *st);
  st->st_mode = (m_Faults.notCharDevice ? S_IFREG : S_IFCHR) | 0660;
  st->st_rdev = m_Faults.notCharDevice ? 0 : makedev(81, 0);
  return 0;
}

int CCameraTwin::Open(const char* path, int flags) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!path || m_strNode != path || m_pScene->Gone()) return Fail(ENOENT);
  // Only the access mode is compared; extra flags such as O_NONBLOCK pass.
  if ((flags & O_ACCMODE) != O_RDWR) return Fail(EINVAL);
  // One opener at a time: kFd is a constant, so two open handles could not be told apart.
  if (m_bOpen) return Fail(EBUSY);
  m_bOpen = true;
  return kFd;
}

// Frees the buffers even if they are still mapped, so pointers from Mmap must not be used after
// this. Format, frame rate and control values survive into the next Open.
int CCameraTwin::Close(int fd) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (fd != kFd || !m_bOpen) return Fail(EBADF);
  m_bOpen = false;
  m_bStreaming = false;
  m_Queued.clear();
  m_Done.clear();
  m_Buffers.clear();
  Rearm();
  return 0;
}

// The handlers below run with this mutex held and must not lock it again, since std::mutex is not
// recursive. The scene has its own mutex, taken inside this one.
int CCameraTwin::Ioctl(int fd, unsigned long request, void* arg) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Counted before the checks, so Requests also includes calls that were refused.
  auto count = std::find_if(m_RequestCounts.begin(), m_RequestCounts.end(),
                            [request](const auto& r) { return r.first == request; });
  if (count == m_RequestCounts.end())
    m_RequestCounts.emplace_back(request, 1);
  else
    ++count->second;
  if (fd != kFd || !m_bOpen) return Fail(EBADF);
  if (m_Faults.notV4L2) return Fail(ENOTTY);
  if (m_pScene->Gone()) return Fail(ENODEV);
  switch (request) {
    case VIDIOC_QUERYCAP: return QueryCap(arg);
    case VIDIOC_CROPCAP: {
      auto* c = static_cast<v4l2_cropcap*>(arg);
      if (c->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
      c->bounds = c->defrect = v4l2_rect{0, 0, m_nWidth, m_nHeight};
      c->pixelaspect = v4l2_fract{1, 1};
      return 0;
    }
    case VIDIOC_S_CROP: return Fail(ENOTTY);  // a UVC camera cannot crop
    case VIDIOC_S_FMT: return SetFormat(arg);
    case VIDIOC_G_FMT: return GetFormat(arg);
    case VIDIOC_S_PARM: return SetParm(arg);
    case VIDIOC_QUERYCTRL: return QueryControl(arg);
    case VIDIOC_S_CTRL: return SetControl(arg);
    case VIDIOC_G_CTRL: return GetControl(arg);
    case VIDIOC_REQBUFS: return RequestBuffers(arg);
    case VIDIOC_QUERYBUF: return QueryBuffer(arg);
    case VIDIOC_QBUF: return QueueBuffer(arg);
    case VIDIOC_DQBUF: return DequeueBuffer(arg);
    case VIDIOC_STREAMON: return StreamOn(arg);
    case VIDIOC_STREAMOFF: return StreamOff(arg);
    default: return Fail(ENOTTY);
  }
}

// The noCapture and noStreaming faults only drop a capability bit here; the matching requests
// still work, so it is up to the caller to look at the bits.
int CCameraTwin::QueryCap(void* arg) {
  auto* cap = static_cast<v4l2_capability*>(arg);
  memset(cap, 0, sizeof *cap);
  snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "uvcvideo");
  snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "USB 2.0 Camera");
  snprintf(reinterpret_cast<char*>(cap->bus_info), sizeof cap->bus_info, "usb-sim-1");
  cap->version = 0x060100;
  uint32_t caps = V4L2_CAP_EXT_PIX_FORMAT;
  if (!m_Faults.noCapture) caps |= V4L2_CAP_VIDEO_CAPTURE;
  if (!m_Faults.noStreaming) caps |= V4L2_CAP_STREAMING;
  cap->device_caps = caps;
  cap->capabilities = caps | V4L2_CAP_DEVICE_CAPS;
  return 0;
}

namespace {
// UsedBytes adds this to the luma size, so it must equal the number of marker bytes Pack writes.
constexpr size_t kJpegMarkers = 4;  // start (FF D8) and end (FF D9)
constexpr uint8_t kPadByte = 0xEE;  // what padding holds: bright, so misread padding shows
}  // namespace

uint32_t CCameraTwin::BytesPerLine() const {
  // Compressed formats have no rows: a UVC driver says 0.
  if (m_nPixelFormat == V4L2_PIX_FMT_MJPEG) return 0;
  // 640 pixels with 16 bytes of padding give 1296. Negative padding counts as 0, so a row is never
  // shorter than its pixels, which Pack relies on when it subtracts the two.
  return m_nWidth * 2 + static_cast<uint32_t>(std::max(m_Faults.rowPadding, 0));
}

size_t CCameraTwin::FrameBytes() const {
  // An upper bound, not the real size: 640x480 reserves 614400 bytes while UsedBytes reports
  // 307204.
  if (m_nPixelFormat == V4L2_PIX_FMT_MJPEG) return static_cast<size_t>(m_nWidth) * m_nHeight * 2;
  return static_cast<size_t>(BytesPerLine()) * m_nHeight;
}

size_t CCameraTwin::UsedBytes() const {
  if (m_nPixelFormat == V4L2_PIX_FMT_MJPEG)
    return static_cast<size_t>(m_nWidth) * m_nHeight + kJpegMarkers;
  return FrameBytes();
}

// Needs room for FrameBytes at out, and m_Picture already rendered at the current size.
void CCameraTwin::Pack(uint8_t* out) const {
  const size_t row = static_cast<size_t>(m_nWidth) * 2;
  if (m_nPixelFormat == V4L2_PIX_FMT_MJPEG) {
    *out++ = 0xFF;
    *out++ = 0xD8;
    // YUYV keeps luma in the even bytes, so steps of two drop the colour.
    for (size_t i = 0; i < m_Picture.size(); i += 2) *out++ = m_Picture[i];
    *out++ = 0xFF;
    *out++ = 0xD9;
    return;
  }
  const size_t stride = BytesPerLine();
  for (uint32_t y = 0; y < m_nHeight; ++y) {
    memcpy(out + y * stride, m_Picture.data() + y * row, row);
    memset(out + y * stride + row, kPadByte, stride - row);
  }
}

int CCameraTwin::SetFormat(void* arg) {
  auto* f = static_cast<v4l2_format*>(arg);
  if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || m_Faults.formatError) return Fail(EINVAL);
  // Existing buffers were sized for the current format, and a larger one would make Pack write
  // past their end. Requesting 0 buffers releases them and makes a change possible again.
  if (!m_Buffers.empty()) return Fail(EBUSY);
  const TwinMode& mode = NearestMode(f->fmt.pix.width, f->fmt.pix.height);
  m_nWidth = mode.width;
  m_nHeight = mode.height;
  // A format it does not have is answered with one it has, as the driver does.
  m_nPixelFormat = m_Faults.noYuyv ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
  // Writes back what was really chosen, so the caller must read the structure again instead of
  // assuming its request was met.
  return GetFormat(arg);
}

int CCameraTwin::GetFormat(void* arg) {
  auto* f = static_cast<v4l2_format*>(arg);
  if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
  f->fmt.pix.width = m_nWidth;
  f->fmt.pix.height = m_nHeight;
  f->fmt.pix.pixelformat = m_nPixelFormat;
  f->fmt.pix.field = V4L2_FIELD_NONE;  // progressive, whatever was asked
  f->fmt.pix.bytesperline = BytesPerLine();
  f->fmt.pix.sizeimage = static_cast<uint32_t>(FrameBytes());
  f->fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
  return 0;
}

// The rates on offer depend on the current size, so the format should be set first. At 320x240 a
// request for 50 frames per second gets 30, and one for 20 also gets 30, the slowest there.
int CCameraTwin::SetParm(void* arg) {
  auto* p = static_cast<v4l2_streamparm*>(arg);
  if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
  const v4l2_fract want = p->parm.capture.timeperframe;
  // The interval is seconds per frame, so the rate is its inverse, rounded down. A zero numerator
  // gives 0, which no rate is below, and so selects the slowest.
  const uint32_t fps = want.numerator ? want.denominator / want.numerator : 0;
  const TwinMode& mode = NearestMode(m_nWidth, m_nHeight);
  // The fastest rate not above the one asked for, else the slowest it has.
  uint32_t atMost = 0, slowest = 0;
  for (uint32_t r : mode.rates) {
    if (!r) continue;
    if (r <= fps) atMost = std::max(atMost, r);
    slowest = slowest ? std::min(slowest, r) : r;
  }
  m_nFps = atMost ? atMost : slowest;
  p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
  p->parm.capture.timeperframe = v4l2_fract{1, m_nFps};
  return 0;
}

int CCameraTwin::QueryControl(void* arg) {
  auto* q = static_cast<v4l2_queryctrl*>(arg);
  const int index = FindControl(q->id);
  if (index < 0) return Fail(EINVAL);
  const TwinControl* c = &kTwinControls[index];
  // Kept aside because the structure is cleared before it is filled.
  const uint32_t id = q->id;
  memset(q, 0, sizeof *q);
  q->id = id;
  q->type = V4L2_CTRL_TYPE_INTEGER;
  snprintf(reinterpret_cast<char*>(q->name), sizeof q->name, "%s", c->name);
  q->minimum = c->min;
  q->maximum = c->max;
  q->step = c->step;
  q->default_value = c->def;
  return 0;
}

int CCameraTwin::SetControl(void* arg) {
  auto* ctrl = static_cast<v4l2_control*>(arg);
  const int index = FindControl(ctrl->id);
  if (index < 0) return Fail(EINVAL);
  const TwinControl& c = kTwinControls[index];
  // Out-of-range values are refused, not clamped, and the old value stays. An accepted one takes
  // effect with the next frame made.
  if (ctrl->value < c.min || ctrl->value > c.max) return Fail(ERANGE);
  m_ControlValues[index] = ctrl->value;
  return 0;
}

int CCameraTwin::GetControl(void* arg) {
  auto* ctrl = static_cast<v4l2_control*>(arg);
  const int index = FindControl(ctrl->id);
  if (index < 0) return Fail(EINVAL);
  ctrl->value = m_ControlValues[index];
  return 0;
}

// Replaces the whole buffer set; a count of 0 just frees it. It is refused while streaming or
// while a buffer is mapped, because clearing m_Buffers would leave the reader with dangling
// pointers.
int CCameraTwin::RequestBuffers(void* arg) {
  auto* req = static_cast<v4l2_requestbuffers*>(arg);
  if (req->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || req->memory != V4L2_MEMORY_MMAP ||
      m_Faults.noMmap)
    return Fail(EINVAL);
  if (m_bStreaming) return Fail(EBUSY);
  for (const Buffer& b : m_Buffers)
    if (b.mapped) return Fail(EBUSY);
  m_Buffers.clear();
  m_Queued.clear();
  m_Done.clear();
  // The grant may be smaller than the request: 8 asked with a limit of 4 gives 4, and req->count
  // tells the caller so.
  const uint32_t granted = std::min<uint32_t>(req->count, static_cast<uint32_t>(m_Faults.maxBuffers));
  // A positive delta enlarges the buffers so that the longer frames fit. A negative one leaves
  // them at full size and only shortens what DequeueBuffer reports.
  const long extra = std::max(m_Faults.frameBytesDelta, 0);
  m_Buffers.resize(granted);
  for (Buffer& b : m_Buffers) b.bytes.assign(FrameBytes() + static_cast<size_t>(extra), 0);
  req->count = granted;
  return 0;
}

int CCameraTwin::QueryBuffer(void* arg) {
  auto* buf = static_cast<v4l2_buffer*>(arg);
  if (buf->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buf->index >= m_Buffers.size())
    return Fail(EINVAL);
  const Buffer& b = m_Buffers[buf->index];
  buf->memory = V4L2_MEMORY_MMAP;
  buf->length = static_cast<uint32_t>(b.bytes.size());
  buf->m.offset = buf->index * kBufferOffsetStep;
  buf->flags = (b.mapped ? V4L2_BUF_FLAG_MAPPED : 0) | (b.queued ? V4L2_BUF_FLAG_QUEUED : 0) |
               (b.done ? V4L2_BUF_FLAG_DONE : 0);
  return 0;
}

void* CCameraTwin::Mmap(size_t length, int prot, int flags, int fd, off_t offset) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // The comma expression sets errno first and then returns MAP_FAILED.
  if (fd != kFd || !m_bOpen) return errno = EBADF, MAP_FAILED;
  if (m_Faults.mmapFails) return errno = ENOMEM, MAP_FAILED;
  if (!(flags & MAP_SHARED) || !(prot & PROT_READ)) return errno = EINVAL, MAP_FAILED;
  const size_t index = static_cast<size_t>(offset) / kBufferOffsetStep;
  if (offset % kBufferOffsetStep || index >= m_Buffers.size() || length == 0 ||
      length > m_Buffers[index].bytes.size())
    return errno = EINVAL, MAP_FAILED;
  m_Buffers[index].mapped = true;
  // Hands out the vector's own storage, so MakeFrame writes straight into what the reader sees.
  // The mapped flag keeps RequestBuffers from replacing it.
  return m_Buffers[index].bytes.data();
}

int CCameraTwin::Munmap(void* start, size_t length) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (Buffer& b : m_Buffers) {
    if (b.mapped && b.bytes.data() == start && length <= b.bytes.size()) {
      b.mapped = false;
      return 0;
    }
  }
  return Fail(EINVAL);
}

int CCameraTwin::QueueBuffer(void* arg) {
  auto* buf = static_cast<v4l2_buffer*>(arg);
  if (buf->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buf->memory != V4L2_MEMORY_MMAP ||
      buf->index >= m_Buffers.size())
    return Fail(EINVAL);
  Buffer& b = m_Buffers[buf->index];
  // Only a buffer held by the reader may be queued. Accepting one twice would put its index into
  // the queues twice.
  if (b.queued || b.done) return Fail(EINVAL);
  b.queued = true;
  m_Queued.push_back(buf->index);
  Rearm();
  return 0;
}

int CCameraTwin::DequeueBuffer(void* arg) {
  auto* buf = static_cast<v4l2_buffer*>(arg);
  if (buf->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buf->memory != V4L2_MEMORY_MMAP ||
      !m_bStreaming)
    return Fail(EINVAL);
  // Frames that came due since the last call are made now, before deciding whether there is one to
  // hand out.
  CatchUp(std::chrono::steady_clock::now());
  if (m_Done.empty()) {
    Rearm();
    return Fail(EAGAIN);
  }
  const uint32_t index = m_Done.front();
  m_Done.pop_front();
  Buffer& b = m_Buffers[index];
  b.done = false;
  // With 4 buffers the fault reports index 7, while the other fields still describe the real
  // buffer.
  buf->index = m_Faults.badIndex ? static_cast<uint32_t>(m_Buffers.size()) + 3 : index;
  long used = static_cast<long>(UsedBytes()) + m_Faults.frameBytesDelta;
  // With shortEvery 5, the frames with sequence 4, 9, 14 and so on are halved.
  if (m_Faults.shortEvery > 0 && b.sequence % static_cast<uint32_t>(m_Faults.shortEvery) ==
                                     static_cast<uint32_t>(m_Faults.shortEvery) - 1)
    used /= 2;
  // The deltas can push the length below zero or past the buffer; the clamp keeps it within what
  // the reader can map.
  buf->bytesused = static_cast<uint32_t>(std::clamp(used, 0L, static_cast<long>(b.bytes.size())));
  buf->length = static_cast<uint32_t>(b.bytes.size());
  buf->m.offset = index * kBufferOffsetStep;
  buf->field = V4L2_FIELD_NONE;
  buf->sequence = b.sequence;
  buf->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_EOF;
  // As a UVC driver stamps it: the monotonic time the frame's last byte came, which is when the
  // node became readable for it. The twin draws the picture lazily, at dequeuing.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(b.stamp.time_since_epoch()).count();
  buf->timestamp.tv_sec = static_cast<time_t>(ns / 1000000000);
  buf->timestamp.tv_usec = static_cast<suseconds_t>(ns % 1000000000 / 1000);
  // The finished frame is gone from m_Done, so the timer must be set anew or it would stay
  // readable with nothing to fetch.
  Rearm();
  return 0;
}

int CCameraTwin::StreamOn(void* arg) {
  if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE || m_Buffers.empty())
    return Fail(EINVAL);
  if (m_nPixelFormat != V4L2_PIX_FMT_YUYV && m_nPixelFormat != V4L2_PIX_FMT_MJPEG)
    return Fail(EINVAL);
  m_bStreaming = true;
  // The first frame is complete one period after the start, not at once.
  m_NextFrame = std::chrono::steady_clock::now() + FramePeriod();
  Rearm();
  return 0;
}

// Hands all buffers back to the reader, and finished frames not yet dequeued are lost. Mappings
// stay, but buffers have to be queued again before a restarted stream delivers anything.
int CCameraTwin::StreamOff(void* arg) {
  if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
  m_bStreaming = false;
  for (Buffer& b : m_Buffers) b.queued = b.done = false;
  m_Queued.clear();
  m_Done.clear();
  Rearm();
  return 0;
}

void CCameraTwin::SetPaced(bool paced) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bPaced = paced;
  Rearm();
}

std::chrono::microseconds CCameraTwin::FramePeriod() const {
  // 30 frames per second give 33333 microseconds. The fallback avoids dividing by zero.
  return std::chrono::microseconds(1000000 / (m_nFps ? m_nFps : 30));
}

// Expects a non-empty m_Queued and the mutex held; CatchUp checks the queue before each call.
void CCameraTwin::MakeFrame(std::chrono::steady_clock::time_point stamp) {
  const uint32_t index = m_Queued.front();
  m_Queued.pop_front();
  Buffer& b = m_Buffers[index];
  CCameraScene::Picture picture;
  picture.brightness = m_ControlValues[0];
  picture.gain = m_ControlValues[5];
  picture.exposure = m_ControlValues[6];
  m_Picture.resize(static_cast<size_t>(m_nWidth) * m_nHeight * 2);
  m_pScene->Render(m_Picture.data(), static_cast<int>(m_nWidth), static_cast<int>(m_nHeight), picture);
  Pack(b.bytes.data());
  b.queued = false;
  b.done = true;
  b.sequence = m_nSequence++;
  b.stamp = stamp;
  m_Done.push_back(index);
  ++m_nFrames;
}

std::chrono::steady_clock::time_point CCameraTwin::NextDue(
    std::chrono::steady_clock::time_point now) const {
  // Unpaced, a frame is due right away, but a stall still holds it back.
  const auto due = m_bPaced ? m_NextFrame : now;
  return std::max(due, m_pScene->StalledUntil());
}

// Frames are made lazily, when the reader dequeues or waits, but on the driver's timetable: one
// per frame period, none during a stall, and those due while every buffer is with the reader
// are lost.
void CCameraTwin::CatchUp(std::chrono::steady_clock::time_point now) {
  if (!m_bOpen || !m_bStreaming || m_pScene->Gone()) return;
  auto due = NextDue(now);
  if (!m_bPaced) {
    // One frame at a time, and only when none is waiting; otherwise the queued buffers would all
    // be filled at once with pictures older than the reader's request.
    if (due <= now && m_Done.empty() && !m_Queued.empty()) MakeFrame(now);
    return;
  }
  const auto period = FramePeriod();
  // Each late frame is stamped with the time it was due, not the time it was drawn. A stall moves
  // due to its end, and the timetable continues from there.
  while (due <= now && !m_Queued.empty()) {
    MakeFrame(due);
    m_NextFrame = due + period;
    due = NextDue(now);
  }
  // Skips whole periods to stay on the timetable. With a period of 33333 microseconds, due at 100
  // ms and now at 180 ms, two full periods have passed, so the next frame is due three periods on,
  // at about 200 ms.
  if (due <= now) m_NextFrame = due + period * ((now - due) / period + 1);  // dropped
}

void CCameraTwin::Rearm() {
  if (m_nTimerFd < 0) return;
  uint64_t expirations;
  if (read(m_nTimerFd, &expirations, sizeof expirations) < 0) {
    // Not expired: nothing to clear.
  }
  itimerspec when{};
  const bool failed = !m_bOpen || !m_bStreaming || m_pScene->Gone();
  if (failed || !m_Done.empty()) {
    // Must not be 0, because an all-zero expiry disarms a timerfd.
    when.it_value.tv_nsec = 1;  // long past: readable now
  } else if (!m_Queued.empty()) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        NextDue(std::chrono::steady_clock::now()).time_since_epoch())
                        .count();
    when.it_value.tv_sec = ns / 1000000000;
    when.it_value.tv_nsec = std::max<long>(ns % 1000000000, 1);
  }  // else no buffer waits for a frame: nothing to wait for until one is queued
  // If no branch filled in a time, this disarms the timer and poll() waits. The interval stays
  // zero, so it fires once per arming.
  timerfd_settime(m_nTimerFd, TFD_TIMER_ABSTIME, &when, nullptr);
}

// Returns the same descriptor on each successful call. The twin owns it and closes it in its
// destructor, so the caller must only wait on it.
int CCameraTwin::PollFd(int fd) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  ++m_nWaits;
  if (fd != kFd || !m_bOpen) return Fail(EBADF);
  if (m_nTimerFd < 0) return Fail(EMFILE);
  // Catching up first lets Rearm see frames already due as done and make the descriptor readable
  // at once.
  CatchUp(std::chrono::steady_clock::now());
  Rearm();
  return m_nTimerFd;
}

// Searches the table directly instead of using FindControl, so a control listed as missing still
// reports its stored default. An unknown id gives 0, which is also a valid value for some
// controls.
int CCameraTwin::ControlValue(uint32_t id) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (size_t i = 0; i < std::size(kTwinControls); ++i)
    if (kTwinControls[i].id == id) return m_ControlValues[i];
  return 0;
}

// Counts frames when they are filled, so those discarded by StreamOff or Close are included.
int CCameraTwin::FramesMade() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nFrames;
}

int CCameraTwin::Waits() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nWaits;
}

// Starts as YUYV; the noYuyv fault shows only after a successful SetFormat.
uint32_t CCameraTwin::PixelFormat() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nPixelFormat;
}

int CCameraTwin::Requests(unsigned long request) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (const auto& r : m_RequestCounts)
    if (r.first == request) return r.second;
  return 0;
}

bool CCameraTwin::IsOpen() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bOpen;
}

bool CCameraTwin::IsStreaming() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bStreaming;
}

// Drops to 0 on Close even without Munmap, as the buffers themselves are gone.
int CCameraTwin::MappedBuffers() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return static_cast<int>(std::count_if(m_Buffers.begin(), m_Buffers.end(),
                                        [](const Buffer& b) { return b.mapped; }));
}
