// board-sim: HID reports travel over the simulator's socket; a serial board is a pseudo-terminal
// whose slave the simulator names, driven by the same tty code as a real bridge.
#include "IoBackend.h"
#include "SimLink.h"

namespace {

class CSimHidPort : public IHidPort {
 public:
  CSimHidPort(CSimLink* link, int dev) : m_pLink(link), m_nDev(dev) {}
  ~CSimHidPort() override { m_pLink->CloseHid(m_nDev); }
  int Read(uint8_t* buffer, size_t length, int timeoutMs) override {
    return m_pLink->ReadHid(m_nDev, buffer, length, timeoutMs);
  }
  int Write(const uint8_t* data, size_t length) override {
    return m_pLink->WriteHid(m_nDev, data, length);
  }
  void Wake() override { m_pLink->WakeHid(m_nDev); }

 private:
  CSimLink* m_pLink;
  int m_nDev;
};

class CSimIoBackend : public IIoBackend {
 public:
  std::unique_ptr<IHidPort> OpenHid(uint16_t vendorId, uint16_t productId) override {
    CSimLink* link = CSimLink::Get();
    int dev = link ? link->OpenHid(vendorId, productId) : -1;
    if (dev < 0) return nullptr;
    return std::make_unique<CSimHidPort>(link, dev);
  }
  std::string FindSerialTty(uint16_t vendorId, uint16_t productId) override {
    CSimLink* link = CSimLink::Get();
    return link ? link->FindTty(vendorId, productId) : std::string();
  }
};

}  // namespace

std::unique_ptr<IIoBackend> MakeSimIoBackend() { return std::make_unique<CSimIoBackend>(); }
