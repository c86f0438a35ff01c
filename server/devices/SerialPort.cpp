/*
 * Translates control flags into termios settings and moves bytes over a non-blocking terminal. The
 * descriptor itself does not wait: ReadAssembled and WriteAll do their waiting in poll, against
 * one deadline for the whole transfer, so bytes that trickle in do not extend the time allowed.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <chrono>

namespace serialport {
namespace {

struct SpeedRow {
  uint32_t baud;
  speed_t speed;
};

const SpeedRow kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// The bits of the control-flag word that describe the line; the speed bits are set from the rate.
const tcflag_t kLineBits = CSIZE | CSTOPB | CREAD | PARENB | PARODD | HUPCL | CLOCAL | CRTSCTS;

// Clamped at 0 because poll takes a negative time as no limit, which a deadline already passed
// must not turn into.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool IsSupportedBaudRate(uint32_t baudRate) {
  for (const SpeedRow& r : kSpeeds)
    if (r.baud == baudRate) return true;
  return false;
}

bool TermiosFromControlFlags(uint32_t flags, uint32_t baudRate, struct termios* tio) {
  const SpeedRow* row = nullptr;
  for (const SpeedRow& r : kSpeeds)
    if (r.baud == baudRate) row = &r;
  // Checked before tio is touched, so an unknown speed leaves the caller's settings as they were.
  if (!row) return false;
  cfmakeraw(tio);
  // This must follow cfmakeraw, which sets the character size and parity bits itself and would
  // overwrite those taken from flags.
  tio->c_cflag = (tio->c_cflag & ~kLineBits) | (static_cast<tcflag_t>(flags) & kLineBits);
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
  cfsetispeed(tio, row->speed);
  cfsetospeed(tio, row->speed);
  return true;
}

uint32_t ControlFlagsFromTermios(const struct termios& tio) {
  return static_cast<uint32_t>(tio.c_cflag);
}

int OpenTty(const char* path) { return open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

// Example: with length 8 and 100 ms, 3 bytes that come after 20 ms leave a wait of about 80 ms for
// the other 5; if these stay away, the result is 3.
int ReadAssembled(int fd, uint8_t* buffer, size_t length, int timeoutMs, int wakeFd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t got = 0;
  while (got < length) {
    pollfd pfd[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = poll(pfd, wakeFd >= 0 ? 2 : 1, timeoutMs < 0 ? -1 : RemainingMs(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (ready == 0) break;  // time is up
    if (wakeFd >= 0 && (pfd[1].revents & POLLIN)) {
      uint64_t count;
      if (read(wakeFd, &count, sizeof count) < 0) {
        // Non-blocking: nothing left to drain.
      }
      // Bytes gathered before the wake stay in buffer and are counted in the result.
      break;
    }
    // POLLIN is tested rather than POLLHUP, since both can be set together and the bytes still
    // waiting are then read first.
    if (!(pfd[0].revents & POLLIN)) return -1;  // hang-up or error without data left
    ssize_t n = ::read(fd, buffer + got, length - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return -1;
    }
  }
  return static_cast<int>(got);
}

int WriteAll(int fd, const uint8_t* data, size_t length, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, data + done, length - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return -1;
    // Reached when the terminal has no room; the loop tries the write again once poll reports
    // some.
    pollfd pfd{fd, POLLOUT, 0};
    int left = RemainingMs(deadline);
    if (left == 0 || poll(&pfd, 1, left) <= 0 || (pfd.revents & (POLLHUP | POLLERR))) return -1;
  }
  return static_cast<int>(done);
}

}  // namespace serialport
