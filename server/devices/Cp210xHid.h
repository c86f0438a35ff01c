// The board access library: HID boards through the hid_ functions, boards behind a CP210x
// USB-to-serial bridge through the cp210x_ functions. Each handle is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cphid {

struct HidHandle;
struct ComHandle;

// Read time-out of the serial reads, milliseconds.
constexpr int kComReadTimeoutMs = 500;

HidHandle* hid_open(uint16_t vendorId, uint16_t productId, const wchar_t* serialNumber);
// Bytes read, report identifier and length byte first; 0 after timeoutMs (negative: no limit)
// without data or after hid_wake; negative on error.
int hid_read_timeout(HidHandle* handle, unsigned char* buffer, size_t length, int timeoutMs);
// Ends the current (or the next) read of the handle at once. Any thread.
void hid_wake(HidHandle* handle);
// data[0] is the report identifier. Bytes written, negative on error.
int hid_write(HidHandle* handle, const unsigned char* data, size_t length);
void hid_close(HidHandle* handle);

// The bridge with these ids (index: which of several; only 0 is supported), or null.
ComHandle* cp210x_open(uint16_t vendorId, uint16_t productId, int index);
int cp210x_set_IFC(ComHandle* handle, int enable);
// The port's control flags in the layout of the Linux terminal control-flag word.
int cp210x_get_termios(ComHandle* handle, uint32_t* flags);
int cp210x_set_termios(ComHandle* handle, uint32_t flags, uint32_t baudRate);
// Assembles up to length bytes within kComReadTimeoutMs: the count (0 when nothing came), -1 when
// the device is gone.
int cp210x_read(ComHandle* handle, unsigned char* buffer, size_t length);
// The same within timeoutMs (negative: no limit); a cp210x_wake ends it at once with what came.
int cp210x_read_timeout(ComHandle* handle, unsigned char* buffer, size_t length, int timeoutMs);
// Ends the current (or the next) read of the handle at once. Any thread.
void cp210x_wake(ComHandle* handle);
int cp210x_write(ComHandle* handle, const unsigned char* data, size_t length);
void cp210x_close(ComHandle* handle);

}  // namespace cphid
