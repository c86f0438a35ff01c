// Runs the arrival monitor (over board-sim when BOARD_SIM_SOCKET is set) with an application that
// prints what it is asked to do: "type N" for each work thread it would start (the device is
// closed and dropped at once), "removed fds N rss K" for each removal of that board, with this
// process's open descriptors and resident memory in KiB. Ends when standard input closes.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "BoardApp.h"
#include "DeviceBase.h"
#include "DeviceRecord.h"
#include "FakeBoardApp.h"
#include "Log.h"
#include "ZynBoardNotifyLinux.h"

namespace {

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
  bool CreateWorkThread(int style, CDeviceBase* device) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_strPath = device->Path();
    device->Close();
    delete device;
    zlog::Out("type %d\n", style);
    return true;
  }
  bool DestoryWorkThread(const DeviceRecord& record) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_strPath.empty() || m_strPath != record.m_strPath) return false;
    m_strPath.clear();
    zlog::Out("removed fds %d rss %ld\n", OpenDescriptors(), ResidentKiB());
    return true;
  }

 private:
  std::mutex m_Mutex;
  std::string m_strPath;
};

}  // namespace

int main(int argc, char** argv) {
  CProbeApp app;
  SetBoardApp(&app);
  std::unique_ptr<CZynBoardNotifyLinux> monitor = MakeDeviceMonitor();
  if (argc > 1 && strcmp(argv[1], "--no-pause") == 0) monitor->SetArrivalPause(0);
  if (!monitor->Start()) {
    zlog::Out("start failed\n");
    return 1;
  }
  zlog::Out("started\n");
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
  }
  monitor->Stop();
  SetBoardApp(nullptr);
  zlog::Out("stopped\n");
  return 0;
}
