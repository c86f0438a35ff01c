// The kernel's Video4Linux2 interface.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include "IoBackend.h"
#include "V4L2Io.h"

namespace {

class CRealV4L2Io : public IV4L2Io {
 public:
  int Stat(const char* path, struct stat* st) override { return stat(path, st); }
  int Open(const char* path, int flags) override { return open(path, flags | O_CLOEXEC); }
  int Close(int fd) override { return close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override { return ioctl(fd, request, arg); }
  void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) override {
    return mmap(nullptr, length, prot, flags, fd, offset);
  }
  int Munmap(void* start, size_t length) override { return munmap(start, length); }
  int Select(int fd, long timeoutUs) override {
    if (fd < 0 || fd >= FD_SETSIZE) return -1;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv{timeoutUs / 1000000, timeoutUs % 1000000};
    return select(fd + 1, &fds, nullptr, nullptr, &tv);
  }
};

}  // namespace

std::unique_ptr<IV4L2Io> MakeRealV4L2Io() { return std::make_unique<CRealV4L2Io>(); }

IV4L2Io& GetV4L2Io() {
  static std::unique_ptr<IV4L2Io> io = SimSocketPath() ? MakeSimV4L2Io() : MakeRealV4L2Io();
  return *io;
}
