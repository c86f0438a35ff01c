/*
 * Exchanges short text datagrams with one peer on the loopback interface. OnInput reads a
 * datagram, checks its sender and hands the text to OnReceive; ParseMessage turns it into a
 * number, leaving any argument in m_nArg, and Dispatch then sets global flags, posts a work
 * command or answers. In the other direction SendCommand builds a framed text and SendText sends
 * it to m_Dest. Start must run before anything can be sent or heard; while no socket is open, both
 * directions quietly do nothing.
 */
#include "ZynBoardIPCSock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "BoardApp.h"
#include "Globals.h"
#include "Log.h"
#include "StyleTable.h"

namespace {

const char kFrameStart = '#';
const char kPrefix[] = "Zyn";
const char kSeparator = '@';
const size_t kPrefixLen = sizeof kPrefix - 1;

// Indexed directly by the Command values, so the order here must match that enum.
const char* const kCommandTexts[] = {"DisConnect", "Connect", "EnableGuesture", "DisableGuesture",
                                     "IsStart"};
const int kCommandCount = sizeof kCommandTexts / sizeof kCommandTexts[0];

// The position of a name is its Message number. The array has kMsgCount entries, so a missing name
// would leave a null pointer for the strcmp in ParseMessage.
const char* const kMessageNames[CZynBoardIPCSock::kMsgCount] = {
    "Start",  "Close", "StartDualSplit", "StartDual",  "ShutDownDual", "WorkRect",
    "Earea", "Mouse", "Pen",            "InBoardFrm", "NotInBoardFrm"};

// Work-thread commands sent for the link's messages.
enum { kWorkDual = 8, kWorkDualSplit = 9, kWorkEndDual = 10, kWorkMiddle = 11 };

// A text shorter than the head is simply no match, as strncmp stops at the terminator.
bool StartsWith(const char* text, const char* head) { return strncmp(text, head, strlen(head)) == 0; }

// A decimal number the way "%d" reads one: leading blanks, an optional sign, at least one digit.
// False without digits or outside int.
bool ReadInt(const char*& p, int& out) {
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  long long value = 0;
  for (; isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    // Checked after every digit, so a long row of digits cannot overflow the 64-bit value. One
    // more than INT_MAX passes here because -2147483648 is a valid int; without the minus sign the
    // range check below rejects it.
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return false;
  // The result is written only on success, and p then stands behind the last digit: in "100,0" the
  // caller goes on at the comma.
  out = static_cast<int>(value);
  return true;
}

// Without a registered application the command is dropped; the callers have set their global flags
// by then.
void SendWork(int number, int value) {
  if (IBoardApp* app = GetBoardApp()) app->WorkCommand(number, value);
}

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

}  // namespace

CZynBoardIPCSock::CZynBoardIPCSock(int listenPort, int peerPort)
    : m_nListenPort(listenPort), m_nPeerPort(peerPort) {}

CZynBoardIPCSock::~CZynBoardIPCSock() { CloseSocket(); }

void CZynBoardIPCSock::CloseSocket() {
  std::lock_guard<std::mutex> lock(m_SendLock);
  // Swapping in -1 makes a repeated call harmless, and the lock lets a running send finish before
  // its descriptor is closed.
  int fd = m_nFd.exchange(-1);
  if (fd >= 0) close(fd);
}

bool CZynBoardIPCSock::Start() {
  // Frees the port first, or a second Start would fail to bind against its own earlier socket.
  CloseSocket();
  // Bound to the loopback address only: nothing off this machine reaches or hears the link. No
  // SO_REUSEADDR: on UDP it would let a second socket share the port and take our datagrams.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int error = 0;
  if (fd < 0) {
    error = errno;
  } else {
    sockaddr_in addr = Loopback(m_nListenPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      // Kept before close, which may overwrite errno.
      error = errno;
      close(fd);
      fd = -1;
    }
  }
  if (fd >= 0) {
    zlog::Out("_________socket is ok %d\n", 0);
  } else {
    zlog::Out("_________socket is not ok %d\n", error);
    zlog::Message("link: cannot listen on 127.0.0.1:%d (%s); the whiteboard application will not "
                  "hear from the board",
                  m_nListenPort, strerror(error));
  }
  {
    std::lock_guard<std::mutex> lock(m_SendLock);
    // Address and descriptor change under the send lock, so no sender pairs a new socket with a
    // half-written destination.
    m_Dest = Loopback(m_nPeerPort);
    m_nFd = fd;
  }
  return true;
}

int CZynBoardIPCSock::LocalPort() const {
  int fd = m_nFd.load();
  if (fd < 0) return 0;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // Asks the kernel rather than returning m_nListenPort, since a listen port of 0 is replaced by a
  // free one at bind.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

void CZynBoardIPCSock::SetStyle(int code) { m_nStyle = code; }

// ---- sending ----

void CZynBoardIPCSock::SendText(const char* text, int length) {
  if (!text || length < 0) return;
  std::lock_guard<std::mutex> lock(m_SendLock);
  int fd = m_nFd.load();
  if (fd >= 0) {
    // Nobody listening is no error: the datagram is simply lost.
    sendto(fd, text, static_cast<size_t>(length), MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&m_Dest), sizeof m_Dest);
  }
  // Traced even when no socket is open. The precision bounds the output, because the text need not
  // be terminated.
  zlog::Out("OnSend:%.*s\n", length, text);
}

// Index 1 with style code 20 gives "#Zyn@Connect@StyleETPD"; an index outside the table still
// sends the bare "#Zyn".
void CZynBoardIPCSock::SendCommand(int index) {
  std::string text(1, kFrameStart);
  text += kPrefix;
  if (index >= 0 && index < kCommandCount) {
    text += kSeparator;
    text += kCommandTexts[index];
  }
  // Only these two commands describe the board, and a style code without a name leaves the last
  // part out.
  if (index == kCmdDisConnect || index == kCmdConnect) {
    if (const char* name = styles::StyleCodeName(m_nStyle.load())) {
      text += kSeparator;
      text += name;
    }
  }
  if (text.size() > kMaxText) text.resize(kMaxText);
  SendText(text.data(), static_cast<int>(text.size()));
}

// ---- receiving ----

void CZynBoardIPCSock::OnInput() {
  int fd = m_nFd.load();
  if (fd < 0) return;
  // One more byte than is read keeps the text terminated; a longer datagram is cut.
  char buffer[kMaxText + 1] = {0};
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  ssize_t n = recvfrom(fd, buffer, kMaxText, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  // The socket does not block, so a call with nothing waiting ends here. An empty datagram gives
  // 0, passes on and is later taken as "Start".
  if (n < 0) return;
  if (from.sin_family != AF_INET || (ntohl(from.sin_addr.s_addr) >> 24) != 127) return;
  // The gate is given both ends of the exchange, the sender's address and our own. With no gate
  // set, nothing is admitted.
  sockaddr_in ours{};
  socklen_t oursLen = sizeof ours;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursLen) != 0) return;
  if (!m_pGate || !m_pGate->Admit(peer::Proto::Udp, reinterpret_cast<sockaddr*>(&from), fromLen,
                                  reinterpret_cast<sockaddr*>(&ours), oursLen))
    return;
  OnReceive(buffer);
}

void CZynBoardIPCSock::OnReceive(const char* text) { Dispatch(ParseMessage(text)); }

// For "StartDual:5000" the pointer lands on the colon, steps over it and reads 5000. Text behind
// the digits is not examined, and m_nArg changes only on success.
bool CZynBoardIPCSock::ParseDualPort(const char* rest, const char* name) {
  // One separator character, then the port.
  const char* p = rest + strlen(name);
  int port = 0;
  if (*p == '\0' || !ReadInt(++p, port) || port < 1 || port > 65535) {
    zlog::Message("link: \"%s\" without a usable port ignored", name);
    return false;
  }
  m_nArg = port;
  return true;
}

bool CZynBoardIPCSock::ParseWorkRect(const char* rest) {
  const char* p = rest + strlen("WorkRect");
  int v[4] = {0, 0, 0, 0};  // x, y, width, height
  bool ok = *p != '\0';
  if (ok) ++p;
  for (int i = 0; ok && i < 4; ++i) {
    // A missing comma ends the loop, so a pointer that has just stepped over the terminator is not
    // read again.
    if (i > 0) ok = *p++ == ',';
    ok = ok && ReadInt(p, v[i]);
  }
  // The horizontal middle: 100 and 800 give 500, while -100 and -801 give -500, as the division
  // rounds towards zero. The sum is 64-bit because x and half the width can together exceed int.
  // The second and fourth numbers must be present but are not used.
  const long long middle = static_cast<long long>(v[0]) + v[2] / 2;
  if (!ok || middle < INT_MIN || middle > INT_MAX) {
    zlog::Message("link: \"WorkRect\" without a usable rectangle ignored");
    return false;
  }
  m_nArg = static_cast<int>(middle);
  return true;
}

int CZynBoardIPCSock::ParseMessage(const char* text) {
  if (!text) return -1;
  // Whatever lacks the prefix counts as "Start"; the first character is not examined.
  if (text[0] == '\0' || strncmp(text + 1, kPrefix, kPrefixLen) != 0) return kMsgStart;
  // In "#Zyn@Close" this skips four characters and the next line the "@", leaving "Close".
  const char* rest = text + 1 + kPrefixLen;
  if (*rest != '\0') ++rest;  // the separator, whatever it is

  // Must be tested before "StartDual", which is also a head of this text: the shorter name would
  // take "S" as the separator and find no digits in "plit".
  if (StartsWith(rest, "StartDualSplit"))
    return ParseDualPort(rest, "StartDualSplit") ? kMsgStartDualSplit : -1;
  if (StartsWith(rest, "StartDual")) return ParseDualPort(rest, "StartDual") ? kMsgStartDual : -1;
  // Matches by its head, so "ShutDownDualNow" counts too; the names compared in the loop below
  // must match exactly, and "Close " with a blank is ignored.
  if (StartsWith(rest, "ShutDownDual")) return kMsgShutDownDual;
  if (StartsWith(rest, "WorkRect")) return ParseWorkRect(rest) ? kMsgWorkRect : -1;
  for (int i = 0; i < kMsgCount; ++i)
    if (strcmp(rest, kMessageNames[i]) == 0) return i;
  return -1;
}

// Reads m_nArg for the port and rectangle messages, so it has to follow the ParseMessage call for
// the same text, with no other parse in between.
void CZynBoardIPCSock::Dispatch(int number) {
  switch (number) {
    case kMsgStart: {
      g_bWhiteboardStarted = true;
      // Only a style code that has a name counts as an announced board; with -1 or 21 the answer
      // is "DisConnect".
      const bool announced = styles::StyleCodeName(m_nStyle.load()) != nullptr;
      SendCommand(announced ? kCmdConnect : kCmdDisConnect);
      break;
    }
    case kMsgClose:
      g_bWhiteboardStarted = false;
      // Closing ends dual mode with the same work command as "ShutDownDual"; g_nDualPort keeps its
      // last value.
      SendWork(kWorkEndDual, 0);
      break;
    case kMsgStartDualSplit:
      g_nDualPort = m_nArg;
      SendWork(kWorkDualSplit, m_nArg);
      break;
    case kMsgStartDual:
      g_nDualPort = m_nArg;
      SendWork(kWorkDual, m_nArg);
      break;
    case kMsgShutDownDual:
      SendWork(kWorkEndDual, 0);
      break;
    case kMsgWorkRect:
      SendWork(kWorkMiddle, m_nArg);
      break;
    case kMsgInBoardFrm:
      g_bInBoardFrame = true;
      break;
    case kMsgNotInBoardFrm:
      g_bInBoardFrame = false;
      break;
    default:  // "Earea", "Mouse", "Pen" and unknown messages
      break;
  }
}
