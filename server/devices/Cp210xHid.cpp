/*
 * Puts HID boards and serial-bridge boards behind C-style functions that work on opaque handles.
 * HID calls forward to a port obtained from the I/O backend, while the serial calls drive a tty
 * descriptor through termios and the serialport helpers. An open call allocates the handle, the
 * other calls borrow it, and the matching close frees it. A null handle gives -1 or is ignored.
 */
#include "Cp210xHid.h"

#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "IoBackend.h"
#include "SerialPort.h"

namespace cphid {

struct HidHandle {
  std::unique_ptr<IHidPort> port;
};

struct ComHandle {
  int fd = -1;
  int wakeFd = -1;  // an eventfd that ends a waiting read
};

HidHandle* hid_open(uint16_t vendorId, uint16_t productId, const wchar_t* /*serialNumber*/) {
  std::unique_ptr<IHidPort> port = GetIoBackend().OpenHid(vendorId, productId);
  if (!port) return nullptr;
  return new HidHandle{std::move(port)};
}

int hid_read_timeout(HidHandle* handle, unsigned char* buffer, size_t length, int timeoutMs) {
  return handle ? handle->port->Read(buffer, length, timeoutMs) : -1;
}

int hid_write(HidHandle* handle, const unsigned char* data, size_t length) {
  return handle ? handle->port->Write(data, length) : -1;
}

void hid_wake(HidHandle* handle) {
  if (handle) handle->port->Wake();
}

void hid_close(HidHandle* handle) { delete handle; }

ComHandle* cp210x_open(uint16_t vendorId, uint16_t productId, int index) {
  if (index != 0) return nullptr;
  std::string path = GetIoBackend().FindSerialTty(vendorId, productId);
  if (path.empty()) return nullptr;
  int fd = serialport::OpenTty(path.c_str());
  if (fd < 0) return nullptr;
  // The eventfd is non-blocking so that a waking thread can't stall on it. If creating it fails,
  // wakeFd is -1: the open still succeeds and cp210x_wake does nothing.
  return new ComHandle{fd, eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
}

int cp210x_set_IFC(ComHandle* handle, int enable) {
  if (!handle) return -1;
  // The tty driver enables the bridge on open; what is left is dropping bytes of an earlier owner.
  if (enable) tcflush(handle->fd, TCIOFLUSH);
  return 0;
}

int cp210x_get_termios(ComHandle* handle, uint32_t* flags) {
  struct termios tio;
  if (!handle || !flags || tcgetattr(handle->fd, &tio) != 0) return -1;
  *flags = serialport::ControlFlagsFromTermios(tio);
  return 0;
}

// Starts from the port's current attributes and applies nothing when the flags or baud rate are
// refused. TCSANOW makes the change at once, without waiting for queued output.
int cp210x_set_termios(ComHandle* handle, uint32_t flags, uint32_t baudRate) {
  struct termios tio;
  if (!handle || tcgetattr(handle->fd, &tio) != 0) return -1;
  if (!serialport::TermiosFromControlFlags(flags, baudRate, &tio)) return -1;
  return tcsetattr(handle->fd, TCSANOW, &tio) == 0 ? 0 : -1;
}

int cp210x_read(ComHandle* handle, unsigned char* buffer, size_t length) {
  return cp210x_read_timeout(handle, buffer, length, kComReadTimeoutMs);
}

int cp210x_read_timeout(ComHandle* handle, unsigned char* buffer, size_t length, int timeoutMs) {
  if (!handle) return -1;
  return serialport::ReadAssembled(handle->fd, buffer, length, timeoutMs, handle->wakeFd);
}

void cp210x_wake(ComHandle* handle) {
  const uint64_t one = 1;
  if (handle && handle->wakeFd >= 0 && write(handle->wakeFd, &one, sizeof one) < 0) {
    // The counter is full: a wake is pending anyway.
  }
}

// The write shares the read limit, 500 ms.
int cp210x_write(ComHandle* handle, const unsigned char* data, size_t length) {
  return handle ? serialport::WriteAll(handle->fd, data, length, kComReadTimeoutMs) : -1;
}

// No other thread may still be reading or waking, because the descriptors and the handle are gone
// afterwards.
void cp210x_close(ComHandle* handle) {
  if (!handle) return;
  close(handle->fd);
  if (handle->wakeFd >= 0) close(handle->wakeFd);
  delete handle;
}

}  // namespace cphid
