// Device events from board-sim, over the link the simulated device I/O shares.
#include "DeviceEventSource.h"
#include "Log.h"
#include "SimLink.h"

namespace {

std::optional<std::string> Field(const SimFields& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? std::nullopt : std::optional<std::string>(it->second);
}

DeviceEvent FromFields(const SimFields& f) {
  DeviceEvent ev;
  ev.subsystem = Field(f, "subsystem");
  ev.devtype = Field(f, "devtype");
  ev.devnode = Field(f, "devnode");
  ev.action = Field(f, "action");
  ev.idProduct = Field(f, "idProduct");
  ev.idVendor = Field(f, "idVendor");
  ev.product = Field(f, "product");
  ev.devpath = Field(f, "devpath");
  ev.hasUsbDevice = Field(f, "usb").value_or("1") != "0";
  ev.hasHub = Field(f, "hub").value_or("1") != "0";
  return ev;
}

class CSimEventSource : public IDeviceEventSource {
 public:
  bool Open() override {
    m_pLink = CSimLink::Get();
    return m_pLink != nullptr;
  }

  std::vector<DeviceEvent> Enumerate(const std::string& subsystem) override {
    std::vector<DeviceEvent> events;
    if (!m_pLink) return events;
    for (const SimFields& f : m_pLink->Present(subsystem)) events.push_back(FromFields(f));
    return events;
  }

  bool StartMonitor() override {
    if (!m_pLink) return false;
    m_pLink->DropEvents();
    return true;
  }

  int NextEvent(DeviceEvent* event, std::string* error) override {
    if (!m_pLink) {
      *error = "no simulator link";
      return -1;
    }
    SimFields fields;
    // Once the simulator is gone no event can come: only a Wake ends the wait.
    int got = m_pLink->WaitEvent(-1, &fields, m_bReportedClosed);
    if (got > 0) {
      *event = FromFields(fields);
      return 1;
    }
    if (got < 0) {
      // The simulator is gone and its boards with it: no more events will come.
      zlog::Error("board-sim closed the connection");
      m_bReportedClosed = true;
    }
    return 0;
  }

  void StopMonitor() override {}

  void Wake() override {
    if (m_pLink) m_pLink->WakeEvents();
  }

 private:
  CSimLink* m_pLink = nullptr;
  bool m_bReportedClosed = false;
};

}  // namespace

std::unique_ptr<IDeviceEventSource> MakeSimEventSource() {
  return std::make_unique<CSimEventSource>();
}
