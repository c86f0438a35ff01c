#include "ZynBoardNotifyLinux.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "IoBackend.h"
#include "Log.h"
#include "StyleTable.h"

namespace {

bool Is(const std::optional<std::string>& field, const char* text) {
  return field && *field == text;
}

// A USB id attribute: four hex digits (anything else matches no board).
bool ParseId(const std::optional<std::string>& text, uint32_t* id) {
  if (!text || text->empty() || text->size() > 8) return false;
  char* end = nullptr;
  unsigned long value = strtoul(text->c_str(), &end, 16);
  if (*end != '\0') return false;
  *id = static_cast<uint32_t>(value);
  return true;
}

bool NeedsHub(int style) {
  const styles::StyleRow* row = styles::Row(style);
  return row && row->hubOnly;
}

}  // namespace

CZynBoardNotifyLinux::CZynBoardNotifyLinux(std::unique_ptr<IDeviceEventSource> source)
    : m_pSource(std::move(source)) {}

CZynBoardNotifyLinux::~CZynBoardNotifyLinux() { Stop(); }

bool CZynBoardNotifyLinux::BeforeStart() {
  if (m_pSource->Open()) return true;
  zlog::Error("device monitor: the device-event source cannot be opened");
  return false;
}

// The monitor listens before the scan looks: a board plugged in while the scan runs would
// otherwise have neither an entry in the scan nor an event.
void CZynBoardNotifyLinux::Entry() {
  if (!m_pSource->StartMonitor()) {
    zlog::Error("device monitor: the device-event monitor cannot be started");
    return;
  }
  Scan("usb");
  Scan("video4linux");
  EventLoop();
}

void CZynBoardNotifyLinux::EventLoop() {
  while (!TestDestroy()) {
    if (m_bRescanCameras.exchange(false)) Scan("video4linux");
    DeviceEvent event;
    std::string error;
    int got = m_pSource->NextEvent(&event, &error);
    if (got < 0) {
      zlog::Out("select: %s\n", error.c_str());
      // A source that keeps failing must not spin the processor.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else if (got > 0) {
      HandleEvent(event, false);
    }
  }
  m_pSource->StopMonitor();
}

void CZynBoardNotifyLinux::Scan(const std::string& subsystem) {
  for (const DeviceEvent& event : m_pSource->Enumerate(subsystem)) {
    if (HandleEvent(event, true)) break;
  }
}

void CZynBoardNotifyLinux::RescanCameras() {
  m_bRescanCameras = true;
  m_pSource->Wake();
}

void CZynBoardNotifyLinux::WakeEntry() { m_pSource->Wake(); }

bool CZynBoardNotifyLinux::HandleEvent(const DeviceEvent& event, bool enumerating) {
  if (!event.subsystem) return false;
  bool accepted = (Is(event.subsystem, "usb") && Is(event.devtype, "usb_interface")) ||
                  Is(event.subsystem, "video4linux");
  if (!accepted || !event.hasUsbDevice) return false;
  if (SeenByScan(event, enumerating)) return true;
  if (m_bHaveDevice) return Is(event.action, "remove") ? HandleRemoval(event) : true;
  if (Is(event.action, "add") || (enumerating && !event.action)) return HandleArrival(event);
  return true;
}

// A board plugged in just before the scan is listed by it and has its "add" event queued as well:
// one plug, taken (or given up) once. The first event after the scan for that device settles it;
// a removal goes on as usual, so that a replug is taken again.
bool CZynBoardNotifyLinux::SeenByScan(const DeviceEvent& event, bool enumerating) {
  const std::optional<std::string>& key = event.devpath ? event.devpath : event.devnode;
  if (!key) return false;
  if (enumerating) {
    m_ScanSeen.insert(*key);
    return false;
  }
  if (m_ScanSeen.erase(*key) == 0) return false;
  return Is(event.action, "add");
}

bool CZynBoardNotifyLinux::HandleArrival(const DeviceEvent& event) {
  uint32_t vendorId = 0, productId = 0;
  if (!ParseId(event.idVendor, &vendorId) || !ParseId(event.idProduct, &productId)) return false;
  const DeviceRecord* entry = nullptr;
  for (const DeviceRecord& supported : m_Supported) {
    if (supported.m_nProductId == productId && supported.m_nVendorId == vendorId) {
      entry = &supported;
      break;
    }
  }
  if (!entry) return false;
  DeviceRecord record = *entry;
  if (NeedsHub(record.m_nStyle)) {
    zlog::Out("nkj\n");
    if (!event.hasHub) return false;
    zlog::Out("hhhhhhhhhh\n");
  }
  std::optional<std::string> path;
  if (record.m_nKind != kConnCamera) {
    path = event.devpath;
  } else if (Is(event.subsystem, "video4linux") &&
             Is(event.product, record.m_strCameraProduct.c_str())) {
    path = event.devnode;
  }
  if (!path) return false;
  record.m_strPath = *path;
  return OnDeviceArrived(record);
}

bool CZynBoardNotifyLinux::HandleRemoval(const DeviceEvent& event) {
  DeviceRecord record;
  if (event.devnode && Is(event.subsystem, "video4linux")) {
    record.m_strPath = *event.devnode;
  } else if (event.devpath) {
    record.m_strPath = *event.devpath;
  } else {
    return false;
  }
  return OnDeviceRemoved(record);
}

std::unique_ptr<CZynBoardNotifyLinux> MakeDeviceMonitor() {
  return std::make_unique<CZynBoardNotifyLinux>(SimSocketPath() ? MakeSimEventSource()
                                                                : MakeUdevEventSource());
}
