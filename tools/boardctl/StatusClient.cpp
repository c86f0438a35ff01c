/*
 * Speaks the client side of the IPC protocol over a non-blocking loopback socket, using poll for
 * every wait. Connect has to succeed first, and StartAdvise comes before ReadAdvise. Outgoing
 * messages are built by Encode and sent by Send; incoming ones all pass through ReadMessage, and
 * the callers loop over it, skipping messages they did not ask for. All of them share one
 * descriptor, where -1 means not connected.
 */
#include "StatusClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Message codes of the toolkit's IPC protocol used here.
enum : std::uint8_t {
  kRequest = 2,
  kAdviseStart = 4,
  kAdvise = 6,
  kRequestReply = 8,
  kFail = 9,
  kConnect = 10,
  kDisconnect = 11,
};
constexpr std::uint8_t kFormatPrivate = 20;
// The longest field accepted from the server (the board list is a few kilobytes).
constexpr std::uint32_t kMaxField = 1024 * 1024;

// The steady clock does not jump when the system time is set, so deadlines built on it hold.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A field is a 4-byte length, lowest byte first, followed by the bytes without a terminator.
// ReadField is the counterpart.
void PutField(std::string& out, const std::string& s) {
  const auto n = static_cast<std::uint32_t>(s.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  out += s;
}

// One code byte and one field: Encode(kRequest, "boards") gives 2, then 6 0 0 0, then the six
// letters.
std::string Encode(std::uint8_t code, const std::string& text) {
  std::string out(1, static_cast<char>(code));
  PutField(out, text);
  return out;
}

}  // namespace

CStatusClient::~CStatusClient() { Close(); }

void CStatusClient::Close() {
  if (m_Fd < 0) return;
  // A courtesy to the server; the result is ignored because the socket is closed next in any case.
  Send(std::string(1, static_cast<char>(kDisconnect)));
  close(m_Fd);
  m_Fd = -1;
}

CStatusClient::Result CStatusClient::Connect(int port, const std::string& topic) {
  // Drops an earlier connection first, so the object can be reused without leaking its descriptor.
  Close();
  if (port <= 0 || port > 65535) return Result::NotRunning;
  m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_Fd < 0) return Result::NotRunning;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // A non-blocking connect normally reports EINPROGRESS. The socket turns writable when the
    // attempt ends, whether it worked or not, so SO_ERROR has to be read to tell the two apart.
    bool ok = errno == EINPROGRESS;
    if (ok) {
      pollfd p = {m_Fd, POLLOUT, 0};
      int error = 0;
      socklen_t len = sizeof error;
      ok = poll(&p, 1, m_WaitMs) == 1 && getsockopt(m_Fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
           error == 0;
    }
    if (!ok) {
      close(m_Fd);
      m_Fd = -1;
      return Result::NotRunning;
    }
  }
  const int one = 1;
  // Sends these small messages at once instead of holding them back to be merged.
  setsockopt(m_Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  Message m;
  Result r = Send(Encode(kConnect, topic)) ? ReadMessage(m, m_WaitMs) : Result::Lost;
  // The server confirms the topic by sending kConnect back; kFail means it answered but declined.
  if (r == Result::Ok && m.code != kConnect) r = m.code == kFail ? Result::Refused : Result::Lost;
  if (r != Result::Ok) {
    close(m_Fd);
    m_Fd = -1;
  }
  return r;
}

CStatusClient::Result CStatusClient::Request(const std::string& item, std::string& out) {
  std::string bytes = Encode(kRequest, item);
  bytes.push_back(static_cast<char>(kFormatPrivate));
  if (!Send(bytes)) return Result::Lost;
  // Advises may arrive ahead of the reply; they are read and dropped here. Each message read
  // starts a new wait.
  for (;;) {
    Message m;
    const Result r = ReadMessage(m, m_WaitMs);
    if (r != Result::Ok) return r;
    if (m.code == kRequestReply) {
      out = m.data;
      return Result::Ok;
    }
    if (m.code == kFail) return Result::Refused;
    if (m.code == kDisconnect) return Result::Lost;
  }
}

CStatusClient::Result CStatusClient::StartAdvise(const std::string& item) {
  if (!Send(Encode(kAdviseStart, item))) return Result::Lost;
  for (;;) {
    Message m;
    const Result r = ReadMessage(m, m_WaitMs);
    if (r != Result::Ok) return r;
    if (m.code == kAdviseStart) return Result::Ok;
    if (m.code == kFail) return Result::Refused;
    if (m.code == kDisconnect) return Result::Lost;
  }
}

CStatusClient::Result CStatusClient::ReadAdvise(std::string& data, int waitMs) {
  for (;;) {
    Message m;
    const Result r = ReadMessage(m, waitMs);
    if (r != Result::Ok) return r;
    if (m.code == kDisconnect) return Result::Lost;
    if (m.code == kAdvise) {
      data = m.data;
      return Result::Ok;
    }
  }
}

bool CStatusClient::Send(const std::string& bytes) {
  if (m_Fd < 0) return false;
  // One deadline for the whole message, however many partial sends it takes.
  const long long deadline = NowMs() + m_WaitMs;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(m_Fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {m_Fd, POLLOUT, 0};
      const long long left = deadline - NowMs();
      // When poll runs out of time it returns 0 and the loop tries once more; by then nothing is
      // left of the deadline and the send fails.
      if (left > 0 && poll(&p, 1, static_cast<int>(left)) >= 0) continue;
    }
    return false;
  }
  return true;
}

bool CStatusClient::WaitReadable(long long deadlineMs) {
  for (;;) {
    const long long left = deadlineMs - NowMs();
    if (left <= 0) return false;
    pollfd p = {m_Fd, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // the read reports it
    if (n < 0) return false;  // a signal (Ctrl-C): let the caller look
  }
}

// Fills exactly n bytes or fails. timedOut is set only when the wait ended without data, which
// separates a quiet server from a closed or broken connection.
bool CStatusClient::ReadBytes(void* buf, std::size_t n, long long deadlineMs, bool& timedOut) {
  auto* p = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    // Tries to read before waiting, so bytes that have already arrived are taken even if the
    // deadline has passed.
    const ssize_t got = recv(m_Fd, p + done, n - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitReadable(deadlineMs)) {
      timedOut = true;
      return false;
    }
  }
  return true;
}

bool CStatusClient::ReadField(std::string& out, long long deadlineMs, bool& timedOut) {
  unsigned char len[4];
  if (!ReadBytes(len, 4, deadlineMs, timedOut)) return false;
  const std::uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | std::uint32_t(len[3]) << 24;
  // Tested before the buffer is allocated, so a wrong length cannot demand up to 4 GB.
  if (n > kMaxField) return false;
  out.assign(n, '\0');
  return n == 0 || ReadBytes(&out[0], n, deadlineMs, timedOut);
}

CStatusClient::Result CStatusClient::ReadMessage(Message& m, int waitMs) {
  if (m_Fd < 0) return Result::Lost;
  bool timedOut = false;
  // Only this first byte is subject to the caller's waitMs. If it does not come, nothing has been
  // consumed and the connection stays usable.
  if (!ReadBytes(&m.code, 1, NowMs() + waitMs, timedOut)) return timedOut ? Result::NoAnswer : Result::Lost;
  // The rest of a message that has begun comes at once.
  const long long deadline = NowMs() + m_WaitMs;
  std::uint8_t format = 0;
  bool ok = true;
  switch (m.code) {
    case kAdvise:
      ok = ReadField(m.item, deadline, timedOut) && ReadBytes(&format, 1, deadline, timedOut) &&
           ReadField(m.data, deadline, timedOut);
      break;
    case kRequestReply:
      ok = ReadField(m.data, deadline, timedOut);
      break;
    case kAdviseStart:
    case kFail:
    case kConnect:
    case kDisconnect:
      break;
    default:
      // The length of an unknown message cannot be told, so the start of the next one could not be
      // found either.
      ok = false;
  }
  if (ok) return Result::Ok;
  // Out of step: the connection is of no more use.
  close(m_Fd);
  m_Fd = -1;
  return Result::Lost;
}
