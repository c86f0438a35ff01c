/*
 * Speaks the toolkit's messages over a plain TCP socket, most of them a code byte followed by a
 * little-endian length and text. The reading calls wait in Need or WaitClosed, which pump the
 * event loop while Receive appends whatever has arrived to m_In. Bytes are taken from the front of
 * m_In, so replies must be read in the order in which the server sent them.
 */
#include "RawIpcClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "EventPump.h"

RawIpcClient::~RawIpcClient() { Close(); }

bool RawIpcClient::Open(int port, const char* host) {
  Close();
  m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, host, &addr.sin_addr);
  if (connect(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    Close();
    return false;
  }
  // Reset here and not in Close, so bytes already received stay readable after Close until the
  // next successful Open.
  m_Eof = false;
  m_In.clear();
  return true;
}

bool RawIpcClient::Connect(int port, const std::string& topic) {
  if (!Open(port)) return false;
  SendRaw(Message(10, topic));
  std::uint8_t reply = 0;
  return ReadByte(reply) && reply == 10;
}

void RawIpcClient::Close() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
}

void RawIpcClient::PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Message(4, "9") gives the six bytes 4, 1, 0, 0, 0, '9'.
std::vector<std::uint8_t> RawIpcClient::Message(std::uint8_t code, const std::string& text) {
  std::vector<std::uint8_t> m{code};
  PutLe32(m, static_cast<std::uint32_t>(text.size()));
  m.insert(m.end(), text.begin(), text.end());
  return m;
}

void RawIpcClient::SendRaw(const std::vector<std::uint8_t>& bytes) {
  if (m_Fd >= 0) (void)!send(m_Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void RawIpcClient::SendDisconnect() { SendRaw({11}); }

// Takes the next byte of m_In as the answer, so any advise still waiting there has to be read
// first.
bool RawIpcClient::Ask(std::uint8_t code, const std::string& item, std::uint8_t okReply) {
  SendRaw(Message(code, item));
  std::uint8_t reply = 0;
  return ReadByte(reply) && reply == okReply;
}

void RawIpcClient::Receive() {
  if (m_Fd < 0 || m_Eof) return;
  std::uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = recv(m_Fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      m_In.insert(m_In.end(), chunk, chunk + n);
      continue;
    }
    // Having nothing to read, or being interrupted, is not the end of the stream. Other errors
    // count as the end, so that waits stop at once instead of running to their limit.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) m_Eof = true;
    return;
  }
}

bool RawIpcClient::Need(std::size_t n, int limitMs) {
  return PumpUntil([&] {
    Receive();
    // The end of the stream also ends the wait; the size check that follows tells whether enough
    // bytes came before it.
    return m_In.size() >= n || m_Eof;
  }, limitMs) && m_In.size() >= n;
}

bool RawIpcClient::ReadByte(std::uint8_t& out, int limitMs) {
  if (!Need(1, limitMs)) return false;
  out = m_In.front();
  m_In.erase(m_In.begin());
  return true;
}

bool RawIpcClient::WaitClosed(int limitMs) {
  return PumpUntil([&] {
    Receive();
    return m_Eof;
  }, limitMs);
}

bool RawIpcClient::ReadAdvise(Advise& out, int limitMs) {
  // code, item (len + bytes), format, data (len + bytes)
  auto le32 = [&](std::size_t at) {
    return std::uint32_t(m_In[at]) | std::uint32_t(m_In[at + 1]) << 8 |
           std::uint32_t(m_In[at + 2]) << 16 | std::uint32_t(m_In[at + 3]) << 24;
  };
  // Nothing is erased until the whole advise is here, so a call that times out leaves it intact
  // for another try. The limit applies to each of the three waits separately.
  if (!Need(5, limitMs) || m_In[0] != 6) return false;
  const std::size_t itemLen = le32(1);
  if (!Need(5 + itemLen + 5, limitMs)) return false;
  const std::size_t dataLen = le32(5 + itemLen + 1);
  // For item "9" with four bytes of data, the data length sits at offset 7, the data starts at 11
  // and the total is 15.
  const std::size_t total = 5 + itemLen + 5 + dataLen;
  if (!Need(total, limitMs)) return false;
  out.item.assign(m_In.begin() + 5, m_In.begin() + 5 + itemLen);
  out.format = m_In[5 + itemLen];
  out.data.assign(m_In.begin() + 5 + itemLen + 5, m_In.begin() + total);
  m_In.erase(m_In.begin(), m_In.begin() + total);
  return true;
}

bool RawIpcClient::Request(const std::string& item, std::string& reply, int limitMs) {
  std::vector<std::uint8_t> m = Message(2, item);
  m.push_back(20);
  SendRaw(m);
  if (!Need(1, limitMs) || m_In[0] != 8) {
    // A refusal is the single byte 9 and is consumed; any other message stays in m_In for its own
    // reader.
    if (!m_In.empty() && m_In[0] == 9) m_In.erase(m_In.begin());
    return false;
  }
  if (!Need(5, limitMs)) return false;
  const std::size_t n = std::uint32_t(m_In[1]) | std::uint32_t(m_In[2]) << 8 |
                        std::uint32_t(m_In[3]) << 16 | std::uint32_t(m_In[4]) << 24;
  if (!Need(5 + n, limitMs)) return false;
  reply.assign(m_In.begin() + 5, m_In.begin() + 5 + n);
  m_In.erase(m_In.begin(), m_In.begin() + 5 + n);
  return true;
}
