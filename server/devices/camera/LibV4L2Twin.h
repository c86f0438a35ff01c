// What the video library (libv4l2) does between the camera code and a simulated driver: a request
// for RGB24 that the driver cannot give is served by converting the driver's own format (YUYV,
// or the twin's MJPEG stand-in) into buffers of the library's, which are what the caller maps and
// whose bytes-used it sees. Every other request goes to the driver as it is. A source frame too
// short to convert whole comes back short (the complete rows converted), as the library hands
// back a short frame after its retries.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "V4L2Io.h"

class CLibV4L2Twin : public IV4L2Io {
 public:
  explicit CLibV4L2Twin(IV4L2Io& driver);
  ~CLibV4L2Twin() override;

  int Stat(const char* path, struct stat* st) override;
  int Open(const char* path, int flags) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* arg) override;
  void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) override;
  int Munmap(void* start, size_t length) override;
  int PollFd(int fd) override;

  // Frames converted so far (tests).
  int Converted() const;

 private:
  struct Buffer {
    uint32_t offset = 0;       // the driver's, from its answer to VIDIOC_QUERYBUF
    uint32_t driverLength = 0;
    void* driverMap = nullptr;  // the driver's buffer, mapped by the library itself
    std::vector<uint8_t> rgb;   // what the caller maps
  };
  struct Stream {
    bool converting = false;
    uint32_t source = 0;  // the driver's pixel format
    uint32_t width = 0, height = 0, sourceStride = 0;
    std::vector<Buffer> buffers;
  };

  int SetFormat(int fd, void* arg);
  int GetFormat(int fd, void* arg);
  int RequestBuffers(int fd, void* arg);
  int QueryBuffer(int fd, void* arg);
  int Dequeue(int fd, void* arg);
  // Rows converted from the driver's frame into the buffer's RGB.
  uint32_t Convert(const Stream& s, const uint8_t* in, size_t used, uint8_t* rgb) const;
  void Unmap(Stream& s);

  IV4L2Io& m_Driver;
  mutable std::mutex m_Mutex;
  std::map<int, Stream> m_Streams;
  int m_nConverted = 0;
};
