// Where the access library reaches boards: real hardware (hidapi on hidraw, ttys found through
// libudev) or board-sim over the Unix socket named by BOARD_SIM_SOCKET. The choice is made once,
// at the first use; everything above this seam is the same code in both modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One open HID board.
class IHidPort {
 public:
  virtual ~IHidPort() = default;
  // Bytes read; 0 when nothing arrived within timeoutMs (negative: no limit) or after a Wake;
  // negative on error or when the board is gone.
  virtual int Read(uint8_t* buffer, size_t length, int timeoutMs) = 0;
  // Ends the current (or the next) Read at once. Any thread, while the port exists.
  virtual void Wake() = 0;
  // Bytes written (data[0] is the report identifier); negative on error.
  virtual int Write(const uint8_t* data, size_t length) = 0;
};

class IIoBackend {
 public:
  virtual ~IIoBackend() = default;
  // The first HID board with these ids, or null.
  virtual std::unique_ptr<IHidPort> OpenHid(uint16_t vendorId, uint16_t productId) = 0;
  // The terminal device node of the serial bridge with these ids, or empty.
  virtual std::string FindSerialTty(uint16_t vendorId, uint16_t productId) = 0;
};

// The backend in use: board-sim when BOARD_SIM_SOCKET is set, otherwise the hardware.
IIoBackend& GetIoBackend();
// Replaces the backend (tests); null returns to the choice above. The caller keeps ownership.
void SetIoBackend(IIoBackend* backend);

// The two backends (IoBackendReal.cpp, IoBackendSim.cpp).
std::unique_ptr<IIoBackend> MakeRealIoBackend();
std::unique_ptr<IIoBackend> MakeSimIoBackend();

// The socket path of board-sim, or null when the hardware is used.
const char* SimSocketPath();
