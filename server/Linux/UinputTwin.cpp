#include "UinputTwin.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

const char* ErrnoName(int error) {
  switch (error) {
    case -EINVAL: return "EINVAL";
    case -EBADF: return "EBADF";
    case -EBUSY: return "EBUSY";
    default: return "error";
  }
}

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The process's record file: opened at the first use, never closed (lines of every device of
// the process go to it in order). Not following a link: the name comes from the environment.
struct RecordFile {
  std::mutex mutex;
  bool tried = false;
  int fd = -1;
  int error = 0;
};

RecordFile& TheFile() {
  static RecordFile f;
  return f;
}

}  // namespace

int CUinputTwin::OpenRecordFile() {
  RecordFile& f = TheFile();
  std::lock_guard<std::mutex> lock(f.mutex);
  if (!f.tried) {
    f.tried = true;
    const char* path = UinputTwinPath();
    f.fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    f.error = f.fd >= 0 ? 0 : (path ? -errno : -ENOENT);
  }
  return f.error;
}

namespace {
std::atomic<int> g_nDevices{0};
}  // namespace

const char* UinputTwinPath() {
  const char* path = getenv("BOARD_UINPUT_TWIN");
  return path && *path ? path : nullptr;
}

CUinputTwin::Recorder CUinputTwin::FileRecorder() {
  return [](const std::string& line) {
    RecordFile& f = TheFile();
    std::lock_guard<std::mutex> lock(f.mutex);
    if (f.fd < 0) return;
    const std::string text = line + "\n";
    // One write per line with O_APPEND: a reader never sees half a line of another device.
    ssize_t n = write(f.fd, text.data(), text.size());
    (void)n;
  };
}

CUinputTwin::CUinputTwin(Recorder recorder, int openError)
    : m_Recorder(std::move(recorder)), m_nOpenError(openError) {}

CUinputTwin::~CUinputTwin() {
  if (m_bCreated) m_Recorder("destroy");
}

int CUinputTwin::Open() {
  if (m_bOpen) return -EBUSY;
  if (m_nOpenError) return m_nOpenError;
  m_bOpen = true;
  return 0;
}

void CUinputTwin::SetName(const std::string& name) { m_Name = name; }

void CUinputTwin::SetIds(uint16_t bustype, uint16_t vendor, uint16_t product) {
  m_nBus = bustype;
  m_nVendor = vendor;
  m_nProduct = product;
}

int CUinputTwin::Refuse(const char* call, int error, unsigned type, unsigned code, int value) {
  char line[160];
  snprintf(line, sizeof line, "refused %s %s %u %u %d", call, ErrnoName(error), type, code, value);
  m_Recorder(line);
  return error;
}

int CUinputTwin::EnableCode(unsigned type, unsigned code, const UinputRange* range) {
  if (m_bCreated) return Refuse("enable", -EINVAL, type, code, 0);  // fixed once created
  const unsigned maxCode = type == EV_KEY ? KEY_MAX : type == EV_ABS ? ABS_MAX : type == EV_SYN ? SYN_MAX : 0;
  if (type > EV_MAX || maxCode == 0 || code > maxCode) return Refuse("enable", -EINVAL, type, code, 0);
  // An absolute axis means nothing without its range: libevdev refuses it, and so do we.
  if (type == EV_ABS && !range) return Refuse("enable", -EINVAL, type, code, 0);
  m_Codes.insert({type, code});
  if (type == EV_ABS) m_Ranges[code] = *range;
  return 0;
}

int CUinputTwin::Create() {
  if (!m_bOpen) return Refuse("create", -EBADF, 0, 0, 0);
  if (m_bCreated) return Refuse("create", -EINVAL, 0, 0, 0);
  if (m_Name.empty()) return Refuse("create", -EINVAL, 0, 0, 0);
  for (const auto& r : m_Ranges)
    if (r.second.maximum <= r.second.minimum) return Refuse("create", -EINVAL, EV_ABS, r.first, 0);
  char ids[80];
  snprintf(ids, sizeof ids, " bus=%04x vendor=%04x product=%04x", m_nBus, m_nVendor, m_nProduct);
  std::string line = "create name=\"" + m_Name + "\"" + ids;
  for (const auto& r : m_Ranges)
    line += " abs=" + std::to_string(r.first) + ":" + std::to_string(r.second.minimum) + ".." +
            std::to_string(r.second.maximum);
  for (const auto& c : m_Codes)
    if (c.first == EV_KEY) line += " key=" + std::to_string(c.second);
  m_bCreated = true;
  m_nNumber = ++g_nDevices;
  m_Recorder(line);
  return 0;
}

// What the kernel's input core passes on to readers of the event node: a changed axis value, a
// changed button state, and a SYN_REPORT that closes a frame with something in it.
bool CUinputTwin::Passes(unsigned type, unsigned code, int value) {
  if (type == EV_SYN) {
    const bool any = m_nFrameEvents > 0;
    m_nFrameEvents = 0;
    return any;
  }
  int& current = m_Values[{type, code}];
  const bool changed = type == EV_KEY ? (value == 2 ? current != 0 : (current != 0) != (value != 0))
                                      : current != value;
  if (!changed) return false;
  if (value != 2) current = value;
  ++m_nFrameEvents;
  return true;
}

bool CUinputTwin::Enabled(unsigned type, unsigned code) const {
  if (type == EV_SYN) return code == SYN_REPORT;
  return m_Codes.count({type, code}) > 0;
}

int CUinputTwin::Write(unsigned type, unsigned code, int value) {
  // Before UI_DEV_CREATE the kernel takes a write for the old set-up structure and refuses it.
  if (!m_bCreated) return Refuse("write", -EINVAL, type, code, value);
  if (!Enabled(type, code)) return Refuse("write", -EINVAL, type, code, value);
  if (type == EV_KEY && (value < 0 || value > 2)) return Refuse("write", -EINVAL, type, code, value);
  if (!Passes(type, code, value)) return 0;
  char line[120];
  snprintf(line, sizeof line, "E %lld %u %u %d", static_cast<long long>(MonotonicNs()), type, code, value);
  m_Recorder(line);
  return 0;
}

std::string CUinputTwin::DevNode() const {
  return m_bCreated ? "/dev/input/twin" + std::to_string(m_nNumber) : "";
}
