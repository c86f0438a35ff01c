// The terminal side of a CP210x bridge (or of board-sim's pseudo-terminal): the Linux control-flag
// word mapped onto termios, and reads that assemble a whole report from the pieces a serial line
// delivers.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace serialport {

// Raw mode with the character size, stop bits, parity, receiver, modem-line and flow-control bits
// of flags (Linux control-flag layout) and the given speed. False for a speed termios lacks.
bool TermiosFromControlFlags(uint32_t flags, uint32_t baudRate, struct termios* tio);
// The control-flag word of a terminal's settings.
uint32_t ControlFlagsFromTermios(const struct termios& tio);
// True for a speed in bits per second that TermiosFromControlFlags can set.
bool IsSupportedBaudRate(uint32_t baudRate);

// Opens a terminal device without making it the controlling one; -1 on failure.
int OpenTty(const char* path);

// Reads until length bytes arrived or timeoutMs passed (negative: no limit): the count (less than
// length on time-out, 0 when nothing came); -1 when the line is gone (hang-up, end of file or
// error). A readable wakeFd (an eventfd, -1 for none) ends the wait at once; it is drained.
int ReadAssembled(int fd, uint8_t* buffer, size_t length, int timeoutMs, int wakeFd = -1);
// Writes all bytes, waiting at most timeoutMs for room: the count written, or -1.
int WriteAll(int fd, const uint8_t* data, size_t length, int timeoutMs);

}  // namespace serialport
