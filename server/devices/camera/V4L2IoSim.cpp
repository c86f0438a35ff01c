// board-sim's cameras: each open of a camera's node gets a twin of a UVC camera that shows the
// scene board-sim describes for that camera (CSimLink keeps the scenes), reached through the
// video library's twin as the real cameras are reached through the library.
#include <sys/mman.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "CameraTwin.h"
#include "LibV4L2Twin.h"
#include "SimLink.h"
#include "V4L2Io.h"

namespace {

class CSimV4L2Io : public IV4L2Io {
 public:
  int Stat(const char* path, struct stat* st) override {
    std::shared_ptr<CCameraScene> scene = Scene(path);
    if (!scene) return errno = ENOENT, -1;
    return CCameraTwin(path, scene).Stat(path, st);
  }
  int Open(const char* path, int flags) override {
    std::shared_ptr<CCameraScene> scene = Scene(path);
    if (!scene) return errno = ENOENT, -1;
    const SimCameraDriver driver = scene->Driver();
    CameraTwinFaults faults;
    faults.noYuyv = driver.mjpegOnly;
    faults.rowPadding = driver.rowPadding;
    faults.shortEvery = driver.shortEvery;
    auto twin = std::make_shared<CCameraTwin>(path, scene, faults);
    if (twin->Open(path, flags) < 0) return -1;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const int fd = m_nNextFd++;
    m_Open[fd] = twin;
    return fd;
  }
  int Close(int fd) override {
    std::shared_ptr<CCameraTwin> twin;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      auto it = m_Open.find(fd);
      if (it == m_Open.end()) return errno = EBADF, -1;
      twin = it->second;
      m_Open.erase(it);
    }
    return twin->Close(CCameraTwin::kFd);
  }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    auto twin = Twin(fd);
    return twin ? twin->Ioctl(CCameraTwin::kFd, request, arg) : (errno = EBADF, -1);
  }
  void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) override {
    auto twin = Twin(fd);
    if (!twin) return errno = EBADF, MAP_FAILED;
    void* start = twin->Mmap(length, prot, flags, CCameraTwin::kFd, offset);
    if (start != MAP_FAILED) {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Mapped[start] = twin;
    }
    return start;
  }
  int Munmap(void* start, size_t length) override {
    std::shared_ptr<CCameraTwin> twin;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      auto it = m_Mapped.find(start);
      if (it == m_Mapped.end()) return errno = EINVAL, -1;
      twin = it->second;
      m_Mapped.erase(it);
    }
    return twin->Munmap(start, length);
  }
  int PollFd(int fd) override {
    auto twin = Twin(fd);
    return twin ? twin->PollFd(CCameraTwin::kFd) : (errno = EBADF, -1);
  }

 private:
  static std::shared_ptr<CCameraScene> Scene(const char* path) {
    CSimLink* link = CSimLink::Get();
    return link && path ? link->CameraScene(path) : nullptr;
  }
  std::shared_ptr<CCameraTwin> Twin(int fd) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Open.find(fd);
    return it == m_Open.end() ? nullptr : it->second;
  }

  std::mutex m_Mutex;
  int m_nNextFd = 1000;
  std::map<int, std::shared_ptr<CCameraTwin>> m_Open;
  // Mappings keep their camera alive until they are released, as the kernel's do.
  std::map<void*, std::shared_ptr<CCameraTwin>> m_Mapped;
};

// The library twin sits on the drivers: they are built before it and go after it.
struct CSimDrivers {
  CSimV4L2Io drivers;
};
class CSimLibraryIo : private CSimDrivers, public CLibV4L2Twin {
 public:
  CSimLibraryIo() : CLibV4L2Twin(drivers) {}
};

}  // namespace

std::unique_ptr<IV4L2Io> MakeSimV4L2Io() { return std::make_unique<CSimLibraryIo>(); }
