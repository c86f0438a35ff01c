// The few system calls the camera makes on its video node. The real ones go to the kernel; the
// simulated ones (BOARD_SIM_SOCKET) to a twin of a UVC camera that board-sim drives. Results and
// errno as the system calls give them: -1 (MAP_FAILED for Mmap) with errno set on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>

class IV4L2Io {
 public:
  virtual ~IV4L2Io() = default;
  virtual int Stat(const char* path, struct stat* st) = 0;
  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) = 0;
  virtual int Munmap(void* start, size_t length) = 0;
  // A kernel descriptor to poll() beside others for the node fd: readable when a frame can be
  // dequeued, and at once when the stream is off or the device failed (as a video node shows
  // POLLERR). -1 with errno for a node that is not open. The real node is its own descriptor.
  virtual int PollFd(int fd) = 0;
};

// The kernel, or board-sim's cameras when BOARD_SIM_SOCKET is set; chosen at the first call.
IV4L2Io& GetV4L2Io();

std::unique_ptr<IV4L2Io> MakeRealV4L2Io();
std::unique_ptr<IV4L2Io> MakeSimV4L2Io();
