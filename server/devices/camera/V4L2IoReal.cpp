// The kernel's Video4Linux2 interface through the video library (libv4l2), which passes requests
// on to the driver and, asked for RGB24 that the camera does not deliver, converts its MJPEG or
// other formats in its own buffers.
#include <fcntl.h>
#include <libv4l2.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "IoBackend.h"
#include "V4L2Io.h"

namespace {

class CRealV4L2Io : public IV4L2Io {
 public:
  int Stat(const char* path, struct stat* st) override { return stat(path, st); }
  int Open(const char* path, int flags) override { return v4l2_open(path, flags | O_CLOEXEC); }
  int Close(int fd) override { return v4l2_close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override { return v4l2_ioctl(fd, request, arg); }
  void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) override {
    return v4l2_mmap(nullptr, length, prot, flags, fd, static_cast<int64_t>(offset));
  }
  int Munmap(void* start, size_t length) override { return v4l2_munmap(start, length); }
  // The library's descriptor is the driver's: poll() on it waits for the driver's frames.
  int PollFd(int fd) override { return fd; }
};

}  // namespace

std::unique_ptr<IV4L2Io> MakeRealV4L2Io() { return std::make_unique<CRealV4L2Io>(); }

IV4L2Io& GetV4L2Io() {
  static std::unique_ptr<IV4L2Io> io = SimSocketPath() ? MakeSimV4L2Io() : MakeRealV4L2Io();
  return *io;
}
