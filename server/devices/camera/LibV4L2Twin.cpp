/*
 * Sits between a camera and its driver and supplies RGB24 where the driver answers with YUYV or
 * MJPEG instead. SetFormat decides whether a descriptor's stream is converted; RequestBuffers and
 * QueryBuffer then set up an RGB buffer beside each driver buffer, Mmap hands out the RGB one, and
 * Dequeue fills it. Calls for other streams go through to the driver. The streams are kept by
 * descriptor under m_Mutex, and the driver's ioctl is called before the lock is taken, so a
 * request that waits does not hold up other descriptors.
 */
#include "LibV4L2Twin.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Bytes of an MJPEG buffer that are not brightness: Convert skips two at the front and leaves two
// at the end.
constexpr size_t kJpegMarkers = 4;

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Full-range BT.601, in 1/1024 steps.
void YuvToRgb(int y, int u, int v, uint8_t* rgb) {
  u -= 128;
  v -= 128;
  // With y = 100, u = 128 and v = 228 the centred v is 100, which gives 240, 29, 100.
  rgb[0] = Clamp(y + ((1436 * v) >> 10));
  rgb[1] = Clamp(y - ((352 * u + 731 * v) >> 10));
  rgb[2] = Clamp(y + ((1815 * u) >> 10));
}

bool Convertible(uint32_t format) {
  return format == V4L2_PIX_FMT_YUYV || format == V4L2_PIX_FMT_MJPEG;
}

}  // namespace

CLibV4L2Twin::CLibV4L2Twin(IV4L2Io& driver) : m_Driver(driver) {}

// Releases the driver mappings still held; descriptors left open are not closed here.
CLibV4L2Twin::~CLibV4L2Twin() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (auto& s : m_Streams) Unmap(s.second);
}

int CLibV4L2Twin::Stat(const char* path, struct stat* st) { return m_Driver.Stat(path, st); }

int CLibV4L2Twin::Open(const char* path, int flags) {
  const int fd = m_Driver.Open(path, flags);
  if (fd < 0) return fd;
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Starts with a fresh entry, so a descriptor number used before does not inherit a conversion.
  m_Streams[fd] = Stream();
  return fd;
}

int CLibV4L2Twin::Close(int fd) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Streams.find(fd);
    if (it != m_Streams.end()) {
      Unmap(it->second);
      // The entry goes before the driver closes the descriptor: afterwards another thread's Open
      // could be given the same number, and its new entry would be erased.
      m_Streams.erase(it);
    }
  }
  return m_Driver.Close(fd);
}

void CLibV4L2Twin::Unmap(Stream& s) {
  for (Buffer& b : s.buffers) {
    if (b.driverMap) m_Driver.Munmap(b.driverMap, b.driverLength);
    // Cleared so that a later Unmap or Munmap does not release the same mapping again.
    b.driverMap = nullptr;
  }
}

int CLibV4L2Twin::Ioctl(int fd, unsigned long request, void* arg) {
  switch (request) {
    case VIDIOC_S_FMT: return SetFormat(fd, arg);
    case VIDIOC_G_FMT: return GetFormat(fd, arg);
    case VIDIOC_REQBUFS: return RequestBuffers(fd, arg);
    case VIDIOC_QUERYBUF: return QueryBuffer(fd, arg);
    case VIDIOC_DQBUF: return Dequeue(fd, arg);
    default: return m_Driver.Ioctl(fd, request, arg);
  }
}

// RGB24 the driver lacks is made from what it has at the size asked for.
int CLibV4L2Twin::SetFormat(int fd, void* arg) {
  auto* f = static_cast<v4l2_format*>(arg);
  // Read before the driver call, because the driver writes its answer into the same structure.
  const bool wantsRgb = f->type == V4L2_BUF_TYPE_VIDEO_CAPTURE &&
                        f->fmt.pix.pixelformat == V4L2_PIX_FMT_RGB24;
  const int r = m_Driver.Ioctl(fd, VIDIOC_S_FMT, arg);
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Streams.find(fd);
  if (r < 0 || it == m_Streams.end()) return r;
  Stream& s = it->second;
  s.converting = wantsRgb && f->fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 &&
                 Convertible(f->fmt.pix.pixelformat);
  // Without a conversion the caller sees the driver's own answer, be it real RGB24 or a format it
  // has to refuse.
  if (!s.converting) return r;
  s.source = f->fmt.pix.pixelformat;
  s.width = f->fmt.pix.width;
  s.height = f->fmt.pix.height;
  // A stride smaller than a YUYV row, 0 included, is replaced by the row's two bytes per pixel.
  s.sourceStride = std::max(f->fmt.pix.bytesperline, s.width * 2);
  // The answer is rewritten to what the caller will get: at 320 x 240 a stride of 960 and an image
  // of 230400 bytes.
  f->fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  f->fmt.pix.bytesperline = s.width * 3;
  f->fmt.pix.sizeimage = s.width * s.height * 3;
  return r;
}

int CLibV4L2Twin::GetFormat(int fd, void* arg) {
  const int r = m_Driver.Ioctl(fd, VIDIOC_G_FMT, arg);
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Streams.find(fd);
  if (r < 0 || it == m_Streams.end() || !it->second.converting) return r;
  auto* f = static_cast<v4l2_format*>(arg);
  f->fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  f->fmt.pix.bytesperline = it->second.width * 3;
  f->fmt.pix.sizeimage = it->second.width * it->second.height * 3;
  return r;
}

int CLibV4L2Twin::RequestBuffers(int fd, void* arg) {
  const int r = m_Driver.Ioctl(fd, VIDIOC_REQBUFS, arg);
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Streams.find(fd);
  if (r < 0 || it == m_Streams.end()) return r;
  Stream& s = it->second;
  // The old driver mappings are released before the list is replaced, as their addresses are kept
  // nowhere else.
  Unmap(s);
  // Takes the count after the driver has adjusted it, so there is one RGB buffer for each driver
  // buffer.
  s.buffers.assign(s.converting ? static_cast<v4l2_requestbuffers*>(arg)->count : 0, Buffer());
  // Sized here once and not resized while in use, because Mmap gives out the address of this
  // memory.
  for (Buffer& b : s.buffers) b.rgb.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
  return r;
}

int CLibV4L2Twin::QueryBuffer(int fd, void* arg) {
  const int r = m_Driver.Ioctl(fd, VIDIOC_QUERYBUF, arg);
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Streams.find(fd);
  auto* buf = static_cast<v4l2_buffer*>(arg);
  if (r < 0 || it == m_Streams.end() || !it->second.converting ||
      buf->index >= it->second.buffers.size())
    return r;
  Buffer& b = it->second.buffers[buf->index];
  // The driver's offset and length are kept for Mmap, which finds the buffer by that offset, so a
  // buffer has to be queried before it is mapped. The caller is told the RGB size instead.
  b.offset = buf->m.offset;
  b.driverLength = buf->length;
  buf->length = static_cast<uint32_t>(b.rgb.size());
  return r;
}

void* CLibV4L2Twin::Mmap(size_t length, int prot, int flags, int fd, off_t offset) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Streams.find(fd);
  if (it == m_Streams.end() || !it->second.converting)
    return m_Driver.Mmap(length, prot, flags, fd, offset);
  for (Buffer& b : it->second.buffers) {
    if (b.offset != static_cast<uint32_t>(offset) || length > b.rgb.size()) continue;
    if (!b.driverMap) {
      // Maps the driver's buffer at its own length and for reading only, as the conversion just
      // reads it; the caller gets the RGB memory.
      void* map = m_Driver.Mmap(b.driverLength, PROT_READ, MAP_SHARED, fd, offset);
      if (map == MAP_FAILED) return MAP_FAILED;
      b.driverMap = map;
    }
    return b.rgb.data();
  }
  // An offset that was not queried, or a length beyond the RGB buffer, fails the way mmap itself
  // does.
  errno = EINVAL;
  return MAP_FAILED;
}

// Recognises an RGB buffer by its address and releases the driver mapping behind it; the RGB
// memory stays with the stream. Other addresses go to the driver.
int CLibV4L2Twin::Munmap(void* start, size_t length) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& s : m_Streams) {
      for (Buffer& b : s.second.buffers) {
        if (b.rgb.data() != start) continue;
        if (b.driverMap) m_Driver.Munmap(b.driverMap, b.driverLength);
        b.driverMap = nullptr;
        return 0;
      }
    }
  }
  return m_Driver.Munmap(start, length);
}

int CLibV4L2Twin::Dequeue(int fd, void* arg) {
  const int r = m_Driver.Ioctl(fd, VIDIOC_DQBUF, arg);
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Streams.find(fd);
  auto* buf = static_cast<v4l2_buffer*>(arg);
  if (r < 0 || it == m_Streams.end() || !it->second.converting) return r;
  const Stream& s = it->second;
  // A buffer that was never mapped has no source to read, so the driver's answer is left as it is.
  if (buf->index >= s.buffers.size() || !s.buffers[buf->index].driverMap) return r;
  Buffer& b = it->second.buffers[buf->index];
  // Limits the reported byte count to the mapped length, so Convert does not read past the
  // mapping.
  const size_t used = std::min<size_t>(buf->bytesused, b.driverLength);
  const uint32_t rows = Convert(s, static_cast<const uint8_t*>(b.driverMap), used, b.rgb.data());
  ++m_nConverted;
  // Counts converted rows only, so a cut source stays visible as a short frame: 128000 bytes of
  // YUYV at 320 x 240 without padding are 200 rows, reported as 192000 bytes instead of 230400.
  buf->bytesused = rows * s.width * 3;
  buf->length = static_cast<uint32_t>(b.rgb.size());
  return r;
}

uint32_t CLibV4L2Twin::Convert(const Stream& s, const uint8_t* in, size_t used, uint8_t* rgb) const {
  const size_t pixelsPerRow = s.width;
  if (s.source == V4L2_PIX_FMT_MJPEG) {
    // The stand-in carries the luma plane after the start marker.
    if (used < 2 || in[0] != 0xFF || in[1] != 0xD8) return 0;
    const size_t luma = used >= kJpegMarkers ? used - kJpegMarkers : 0;
    // Whole rows only, and no more than the picture has: at 320 x 240, 76804 bytes make 240 rows
    // and 76803 make 239.
    const uint32_t rows = static_cast<uint32_t>(std::min<size_t>(luma / pixelsPerRow, s.height));
    for (size_t i = 0; i < rows * pixelsPerRow; ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = in[2 + i];
    return rows;
  }
  // A row counts once its pixels are there; the padding after the last one may be missing.
  const size_t row = pixelsPerRow * 2;
  uint32_t rows = 0;
  while (rows < s.height && static_cast<size_t>(rows) * s.sourceStride + row <= used) ++rows;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* p = in + static_cast<size_t>(y) * s.sourceStride;
    uint8_t* out = rgb + static_cast<size_t>(y) * pixelsPerRow * 3;
    // Each four bytes hold two pixels that share the second and fourth byte as colour, so six
    // bytes are written per step.
    for (size_t x = 0; x < row; x += 4, out += 6) {
      YuvToRgb(p[x], p[x + 1], p[x + 3], out);
      YuvToRgb(p[x + 2], p[x + 1], p[x + 3], out + 3);
    }
  }
  return rows;
}

int CLibV4L2Twin::PollFd(int fd) { return m_Driver.PollFd(fd); }

int CLibV4L2Twin::Converted() const {
  // Dequeue raises the count under the same lock, possibly on another thread.
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nConverted;
}
