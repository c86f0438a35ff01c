/*
 * Speaks the client side of the toolkit's IPC protocol over a non-blocking IPv4 socket. Open
 * connects, sends the topic, reads the reply and starts a timer. From then on OnPoll picks up what
 * arrives between requests, while Request reads its own reply and passes on advises that come
 * before it; both hand messages to Deliver, which queues the handlers. Close sets m_Fd to -1,
 * which the other methods take as not connected.
 */
#include "MyConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "MyClient.h"

namespace {

// Message codes of the toolkit's IPC protocol that this client sends or reads.
enum : std::uint8_t {
  kAdviseStart = 4,
  kAdvise = 6,
  kAdviseStop = 7,
  kFail = 9,
  kConnect = 10,
  kDisconnect = 11,
};

// Topics, items and advise data are a few bytes; anything longer is not our server.
constexpr std::uint32_t kMaxField = 64 * 1024;
// How often the main loop looks for advises: quick enough that a target turns green at once.
constexpr int kPollMs = 20;

// The steady clock keeps deadlines right when the system time is changed.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs fn on the main thread after the current event, if the handlers still exist then.
void Later(const std::weak_ptr<ClientHandlers>& handlers,
           std::function<void(ClientHandlers&)> fn) {
  // Without an application object there is no event queue, so fn runs at once inside the caller.
  if (!wxAppConsole::GetInstance()) {
    if (auto h = handlers.lock()) fn(*h);
    return;
  }
  // The weak pointer is locked only when the event runs. The lock then keeps the handlers alive
  // while fn runs, even if one of them destroys the client.
  wxAppConsole::GetInstance()->CallAfter([handlers, fn] {
    if (auto h = handlers.lock()) fn(*h);
  });
}

// The length goes first as four bytes, low byte first, then the text without a NUL: "9" becomes 01
// 00 00 00 39.
void PutField(std::string& out, const std::string& s) {
  const auto n = static_cast<std::uint32_t>(s.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  out += s;
}

std::string Encode(std::uint8_t code, const wxString& text) {
  std::string out(1, static_cast<char>(code));
  PutField(out, text.utf8_string());
  return out;
}

// Takes numeric ports from 1 to 65535, not service names. A host that is no dotted address goes to
// the resolver, whose time is not covered by the deadline; its first IPv4 result is used.
bool Resolve(const wxString& host, const wxString& service, sockaddr_in& addr) {
  long port = 0;
  if (!service.ToLong(&port) || port <= 0 || port > 65535) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const std::string name = host.utf8_string();
  if (inet_pton(AF_INET, name.c_str(), &addr.sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace

MyConnection::MyConnection(std::weak_ptr<ClientHandlers> handlers, int waitSeconds)
    : m_pHandlers(std::move(handlers)), m_WaitSeconds(waitSeconds < 1 ? 1 : waitSeconds) {
  m_Poll.Bind(wxEVT_TIMER, &MyConnection::OnPoll, this);
}

MyConnection::~MyConnection() { Close(); }

long long MyConnection::Deadline() const { return NowMs() + 1000LL * m_WaitSeconds; }

bool MyConnection::WaitFor(short events, long long deadlineMs) const {
  for (;;) {
    // Worked out anew on each round, so that signals interrupting poll cannot stretch the wait.
    const long long left = deadlineMs - NowMs();
    if (left <= 0) return false;
    pollfd p = {m_Fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;  // ready, or an error the next call reports
    if (n < 0 && errno != EINTR) return true;
  }
}

MyConnection::Result MyConnection::Open(const wxString& host, const wxString& service,
                                        const wxString& topic) {
  Close();
  sockaddr_in addr;
  if (!Resolve(host, service, addr)) return Result::NotRunning;
  m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_Fd < 0) return Result::NotRunning;
  // Covers the connect only. Send and ReadMessage set their own deadlines, so with a wait of 3
  // seconds these three steps can take about 9.
  const long long deadline = Deadline();
  if (connect(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) {
      Close();
      return Result::NotRunning;
    }
    if (!WaitFor(POLLOUT, deadline)) {
      Close();
      return Result::NoAnswer;
    }
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded or, for
    // example, was refused because nothing listens.
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(m_Fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
      Close();
      return Result::NotRunning;
    }
  }
  const int one = 1;
  // Without this, Nagle's algorithm could hold back a small request until earlier data is
  // acknowledged.
  setsockopt(m_Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (!Send(Encode(kConnect, topic))) {
    Close();
    return Result::NotRunning;
  }
  Message m;
  bool timedOut = false;
  // A timeout, where something accepted the connection but stayed silent, is kept apart from a
  // wrong code or an early close, which point to another program.
  if (!ReadMessage(m, timedOut) || (m.code != kConnect && m.code != kFail)) {
    Close();
    return timedOut ? Result::NoAnswer : Result::NotBoardServer;
  }
  if (m.code == kFail) {
    Close();
    return Result::Refused;
  }
  m_Poll.Start(kPollMs);
  return Result::Ok;
}

// The tool's own way out: the server is told, and onDisconnect is not called, unlike in
// ServerLost.
void MyConnection::Disconnect() {
  if (m_Fd < 0) return;
  Send(std::string(1, static_cast<char>(kDisconnect)));
  Close();
}

void MyConnection::Close() {
  m_Poll.Stop();
  if (m_Fd < 0) return;
  close(m_Fd);
  m_Fd = -1;
}

void MyConnection::ServerLost() {
  // Closing first sets m_Fd to -1, which ends the loops in Request and OnPoll.
  Close();
  Later(m_pHandlers, [](ClientHandlers& h) {
    if (h.onDisconnect) h.onDisconnect();
  });
}

MyConnection::Result MyConnection::StartAdvise(const wxString& item) {
  return Request(kAdviseStart, item);
}

MyConnection::Result MyConnection::StopAdvise(const wxString& item) {
  return Request(kAdviseStop, item);
}

// The first message with the request's own code counts as its answer. Each message read has a
// deadline of its own, so advises arriving before the answer lengthen the call.
MyConnection::Result MyConnection::Request(std::uint8_t code, const wxString& item) {
  if (m_Fd < 0) return Result::Lost;
  if (!Send(Encode(code, item))) {
    ServerLost();
    return Result::Lost;
  }
  for (;;) {
    Message m;
    bool timedOut = false;
    if (!ReadMessage(m, timedOut)) {
      // Without an answer the stream is out of step: the connection is of no more use.
      ServerLost();
      return timedOut ? Result::NoAnswer : Result::Lost;
    }
    if (m.code == code) return Result::Ok;
    if (m.code == kFail) return Result::Refused;
    Deliver(m);  // an advise that crossed the request, or the server leaving
    if (m_Fd < 0) return Result::Lost;
  }
}

bool MyConnection::Send(const std::string& bytes) {
  if (m_Fd < 0) return false;
  const long long deadline = Deadline();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // May take only part of the bytes; done marks where to go on. MSG_NOSIGNAL makes a write to a
    // closed connection return an error instead of raising SIGPIPE, which would end the program by
    // default.
    const ssize_t n = send(m_Fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(POLLOUT, deadline)) continue;
    return false;
  }
  return true;
}

// Tries recv before waiting, so bytes already there need no poll. timedOut is set only when the
// deadline has passed; a close or an error returns false and leaves it alone.
bool MyConnection::ReadBytes(void* buf, std::size_t n, long long deadlineMs, bool& timedOut) {
  auto* p = static_cast<char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = recv(m_Fd, p + done, n - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0) return false;  // the server closed the connection
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitFor(POLLIN, deadlineMs)) {
      timedOut = true;
      return false;
    }
  }
  return true;
}

bool MyConnection::ReadField(std::string& out, long long deadlineMs, bool& timedOut) {
  unsigned char len[4];
  if (!ReadBytes(len, 4, deadlineMs, timedOut)) return false;
  const std::uint32_t n = len[0] | len[1] << 8 | len[2] << 16 | std::uint32_t(len[3]) << 24;
  // Checked before the buffer is made, as four length bytes could ask for almost 4 GB.
  if (n > kMaxField) return false;
  out.assign(n, '\0');
  return n == 0 || ReadBytes(&out[0], n, deadlineMs, timedOut);
}

// One deadline covers the code and its fields. An unknown code fails because its length is
// unknown, so the start of the next message could not be found.
bool MyConnection::ReadMessage(Message& m, bool& timedOut) {
  timedOut = false;
  m.code = 0;
  if (m_Fd < 0) return false;
  const long long deadline = Deadline();
  if (!ReadBytes(&m.code, 1, deadline, timedOut)) return false;
  switch (m.code) {
    case kAdviseStart:
    case kAdviseStop:
    case kFail:
    case kConnect:
    case kDisconnect:
      return true;
    case kAdvise: {
      // Read to keep the stream in step; its value is not used.
      std::uint8_t format = 0;
      return ReadField(m.item, deadline, timedOut) && ReadBytes(&format, 1, deadline, timedOut) &&
             ReadField(m.data, deadline, timedOut);
    }
    default:
      return false;
  }
}

void MyConnection::Deliver(const Message& m) {
  if (m.code == kDisconnect) {
    ServerLost();
    return;
  }
  if (m.code != kAdvise) return;
  // Copied because m may be gone when the queued call runs.
  const std::string item = m.item;
  // "fin" with a closing NUL gives "fin"; without a NUL, find returns npos and substr keeps the
  // whole text.
  const std::string data = m.data.substr(0, m.data.find('\0'));
  Later(m_pHandlers, [item, data](ClientHandlers& h) {
    if (h.onAdviseData) h.onAdviseData(item, data);
    if (h.onAdvise) h.onAdvise(item);
  });
}

void MyConnection::OnPoll(wxTimerEvent&) {
  // Empties the socket in one tick, so a burst of advises need not wait for further ticks. A
  // handler run directly or a lost server can close the connection, hence the test on each round.
  while (m_Fd >= 0) {
    pollfd p = {m_Fd, POLLIN, 0};
    // A zero wait keeps idle ticks from blocking the event loop; once a message has begun,
    // ReadMessage may wait for the rest until its deadline.
    if (poll(&p, 1, 0) <= 0) return;
    Message m;
    bool timedOut = false;
    if (!ReadMessage(m, timedOut)) m.code = kDisconnect;  // closed, broken or silent mid-message
    Deliver(m);
  }
}
