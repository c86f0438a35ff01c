// Runs the arrival monitor (over board-sim when BOARD_SIM_SOCKET is set) with an application that
// prints what it is asked to do: "type N" for each work thread it would start (the device is
// closed and dropped at once), "removed fds N rss K" for each removal of that board, with this
// process's open descriptors and resident memory in KiB. Ends when standard input closes.
// A camera board is kept open instead, and each of its reports printed as "report x1 y1 s1 x2 y2
// s2", and what it says of the board's presence as "link gone" / "link present". Lines "release"
// and "rescan" on standard input play a camera viewer coming and going
// (SimulateRemoval, RescanCameras). With PROBE_DIR set the probe works in that folder (for its Config/config.xml).
#include <dirent.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "BoardApp.h"
#include "DeviceBase.h"
#include "DeviceRecord.h"
#include "FakeBoardApp.h"
#include "Log.h"
#include "ZynBoardNotifyLinux.h"

namespace {

// The probe's own answers for the test, one line each, not log lines.
void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...) {
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  fflush(stdout);
}

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count - 1;  // the one opendir holds
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class CProbeApp : public CFakeBoardApp {
 public:
  ~CProbeApp() override { DropCamera(); }
  std::string Path() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_strPath;
  }
  bool CreateWorkThread(int style, CDeviceBase* device) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_strPath = device->Path();
    Say("type %d\n", style);
    if (device->Kind() == kConnCamera) {
      m_pCamera.reset(device);
      m_bRead = true;
      m_Reader = std::thread(&CProbeApp::ReadCamera, this);
      return true;
    }
    device->Close();
    delete device;
    return true;
  }
  void UpdateLinkState(bool present) override { Say("link %s\n", present ? "present" : "gone"); }
  bool DestoryWorkThread(const DeviceRecord& record) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_strPath.empty() || m_strPath != record.m_strPath) return false;
    m_strPath.clear();
    DropCamera();
    Say("removed fds %d rss %ld\n", OpenDescriptors(), ResidentKiB());
    return true;
  }

 private:
  void ReadCamera() {
    int32_t r[6];
    while (m_bRead) {
      if (m_pCamera->ReadReport(reinterpret_cast<unsigned char*>(r), 24) == 24)
        Say("report %d %d %d %d %d %d\n", r[0], r[1], r[2], r[3], r[4], r[5]);
      else
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  void DropCamera() {
    m_bRead = false;
    if (m_Reader.joinable()) m_Reader.join();
    if (m_pCamera) m_pCamera->Close();
    m_pCamera.reset();
  }

  std::mutex m_Mutex;
  std::string m_strPath;
  std::unique_ptr<CDeviceBase> m_pCamera;
  std::atomic<bool> m_bRead{false};
  std::thread m_Reader;
};

}  // namespace

int main(int argc, char** argv) {
  const char* dir = getenv("PROBE_DIR");
  if (dir && chdir(dir) != 0) return 2;
  CProbeApp app;
  SetBoardApp(&app);
  std::unique_ptr<CZynBoardNotifyLinux> monitor = MakeDeviceMonitor();
  if (argc > 1 && strcmp(argv[1], "--no-pause") == 0) monitor->SetArrivalPause(0);
  if (!monitor->Start()) {
    Say("start failed\n");
    return 1;
  }
  Say("started\n");
  char line[256];
  // A camera viewer's requests, as the application makes them: "release" ends the board as if it
  // were unplugged, "rescan" looks at the video devices again.
  while (fgets(line, sizeof line, stdin)) {
    if (strncmp(line, "release", 7) == 0) {
      DeviceRecord record;
      record.m_strPath = app.Path();
      monitor->OnDeviceRemoved(record);
    } else if (strncmp(line, "rescan", 6) == 0) {
      monitor->RescanCameras();
    }
  }
  monitor->Stop();
  SetBoardApp(nullptr);
  Say("stopped\n");
  return 0;
}
