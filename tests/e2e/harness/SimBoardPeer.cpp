/*
 * Plays a USB board to a server that connects over a Unix socket. A background thread runs Loop,
 * which greets the client and hands what the server writes to OnBoardBytes, whether it comes as
 * socket lines for a HID board or through a pseudo-terminal for a serial one. The caller's threads
 * plug, report and unplug; m_Mutex guards that state and m_RuleMutex the reply rules. Events sent
 * while no client is connected are lost, so WaitConnected belongs before Plug.
 */
#include "SimBoardPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "SimProtocol.h"

namespace {

const char* kDevicePath = "/devices/sim/usb1/1-2";
const char* kInterfacePath = "/devices/sim/usb1/1-2/1-2:1.0";

std::string Hex4(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "%04x", value);
  return text;
}

}  // namespace

int64_t SimBoardPeer::NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

SimBoardPeer::SimBoardPeer(std::string socketPath) : m_Path(std::move(socketPath)) {
  sockaddr_un addr{};
  // The path must leave room for the terminating zero that strcpy adds.
  if (m_Path.size() >= sizeof addr.sun_path) return;
  // A socket file left by an earlier run would make bind fail.
  unlink(m_Path.c_str());
  m_nListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, m_Path.c_str());
  if (m_nListen < 0 || bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(m_nListen, 1) != 0) {
    if (m_nListen >= 0) close(m_nListen);
    m_nListen = -1;
    return;
  }
  m_Thread = std::thread([this] { Loop(); });
}

SimBoardPeer::~SimBoardPeer() {
  m_bStop = true;
  // The join comes before the descriptors close, because Loop polls and reads them, and without
  // m_Mutex held, because a reply sent from Loop takes it in Report.
  if (m_Thread.joinable()) m_Thread.join();
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_nMaster >= 0) close(m_nMaster);
    if (m_nSlaveHold >= 0) close(m_nSlaveHold);
  }
  if (m_nClient >= 0) close(m_nClient);
  if (m_nListen >= 0) {
    close(m_nListen);
    unlink(m_Path.c_str());
  }
}

bool SimBoardPeer::WaitConnected(int timeoutMs) {
  for (int waited = 0; m_nClient < 0; waited += 10) {
    if (waited >= timeoutMs) return false;
    usleep(10000);
  }
  return true;
}

bool SimBoardPeer::WaitStartCommands(int count, int timeoutMs) {
  // The count starts over with each successful Plug.
  for (int waited = 0; m_nStarts < count; waited += 10) {
    if (waited >= timeoutMs) return false;
    usleep(10000);
  }
  return true;
}

void SimBoardPeer::Loop() {
  std::string lines;
  while (!m_bStop) {
    pollfd fds[2];
    int n = 0;
    const int client = m_nClient;
    // While a client is connected the listener is not polled, so a second one waits until the
    // first has gone.
    fds[n++] = pollfd{client >= 0 ? client : m_nListen, POLLIN, 0};
    const int master = m_nMaster;
    if (master >= 0) fds[n++] = pollfd{master, POLLIN, 0};
    // The short timeout lets the loop notice m_bStop and a newly opened terminal even when nothing
    // arrives.
    if (poll(fds, n, 20) <= 0) continue;
    if (client < 0 && (fds[0].revents & POLLIN)) {
      int fd = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        m_nClient = fd;
        SendLine("hello board-sim " + std::to_string(simproto::kVersion));
      }
    } else if (client >= 0 && fds[0].revents) {
      char chunk[4096];
      ssize_t got = read(client, chunk, sizeof chunk);
      if (got <= 0) {
        // Cleared before the close, so that a sender looking from now on finds no client instead
        // of a closed descriptor; the loop then accepts again.
        m_nClient = -1;
        close(client);
        continue;
      }
      lines.append(chunk, static_cast<size_t>(got));
      for (const std::string& line : simproto::TakeLines(&lines)) OnClientLine(line);
    }
    if (n > 1 && (fds[1].revents & POLLIN)) {
      uint8_t chunk[256];
      ssize_t got = read(master, chunk, sizeof chunk);
      if (got > 0) OnBoardBytes(chunk, static_cast<size_t>(got), 0);
    }
  }
}

void SimBoardPeer::OnClientLine(const std::string& line) {
  std::vector<std::string> words = simproto::SplitWords(line);
  std::vector<uint8_t> bytes;
  // Plug gives the board a new number each time, so a late write to an earlier one is dropped
  // here.
  if (words.size() < 3 || words[0] != "write" || atoi(words[1].c_str()) != m_nDev ||
      !simproto::ParseHexBytes(words, 2, &bytes))
    return;
  OnBoardBytes(bytes.data(), bytes.size(), 2);  // behind report id and length
}

bool SimBoardPeer::AddRule(const std::string& whenLine) {
  const std::vector<std::string> words = simproto::SplitWords(whenLine);
  size_t send = 0;
  while (send < words.size() && words[send] != "send") ++send;
  Rule rule;
  // For "when 02 08 send AA 51", send is 3: words 1 and 2 form the prefix and those from 4 on the
  // reply. Both sides need at least one word.
  if (words.empty() || words[0] != "when" || send < 2 || send + 1 >= words.size()) return false;
  // ParseHexBytes is given a start but no end, so the prefix is passed as a copy that stops before
  // "send".
  std::vector<std::string> before(words.begin(), words.begin() + static_cast<long>(send));
  if (!simproto::ParseHexBytes(before, 1, &rule.prefix) || !simproto::ParseHexBytes(words, send + 1, &rule.reply))
    return false;
  std::lock_guard<std::mutex> lock(m_RuleMutex);
  m_Rules.push_back(rule);
  return true;
}

void SimBoardPeer::ForgetRules() {
  std::lock_guard<std::mutex> lock(m_RuleMutex);
  m_Rules.clear();
}

// Besides what the rules answer, the server writes nothing but the start command; the serial
// line may split it.
void SimBoardPeer::OnBoardBytes(const uint8_t* data, size_t length, size_t payloadOffset) {
  // Serial bytes come with offset 0, so rules apply to HID writes alone, and their prefix is
  // matched from the report id on.
  if (payloadOffset > 0) {  // a whole HID write
    // The replies are copied so that m_RuleMutex is free again before Report takes m_Mutex.
    std::vector<std::vector<uint8_t>> replies;
    {
      std::lock_guard<std::mutex> lock(m_RuleMutex);
      for (const Rule& r : m_Rules)
        if (r.prefix.size() <= length && std::equal(r.prefix.begin(), r.prefix.end(), data)) replies.push_back(r.reply);
    }
    for (const auto& reply : replies) Report(reply);
  }
  bool start = false;
  // Writing the bound as i + 1 < length also keeps an empty payload from wrapping below zero.
  // Several matches in one call count as one start.
  for (size_t i = payloadOffset; i + 1 < length; ++i)
    if (data[i] == 0xCE && data[i + 1] == 0x00) start = true;
  if (!start) return;
  ++m_nStarts;
  // The answer carries the two id bytes given to Plug, followed by six zeros.
  if (m_bAnswering) Report({m_Id[0], m_Id[1], 0, 0, 0, 0, 0, 0});
}

bool SimBoardPeer::SendLine(const std::string& line) {
  const int fd = m_nClient;
  if (fd < 0) return false;
  std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    // A send may take just part of the text, hence the loop. MSG_NOSIGNAL turns a vanished server
    // into an error return, where SIGPIPE would end the test program.
    ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SimBoardPeer::SendEvent(const char* action, bool interface) {
  std::map<std::string, std::string> f;
  f["action"] = action;
  f["subsystem"] = "usb";
  f["devtype"] = interface ? "usb_interface" : "usb_device";
  f["devpath"] = interface ? kInterfacePath : kDevicePath;
  // Zero stands for "not given": each id then falls back to the default for the board's kind.
  f["idVendor"] = Hex4(m_nVendor ? m_nVendor : m_bSerial ? 0x10C4 : 0x1314);
  f["idProduct"] = Hex4(m_nProduct ? m_nProduct : m_bSerial ? 0x1320 : 0x1001);
  f["product"] = m_bSerial ? "Simulated serial board" : "Simulated HID board";
  f["kind"] = m_bSerial ? "serial" : "hid";
  f["dev"] = std::to_string(m_nDev);
  if (!m_Tty.empty()) f["tty"] = m_Tty;
  SendLine("event " + simproto::FormatFields(f));
}

bool SimBoardPeer::PlugIds(const std::string& kind, uint16_t vendorId, uint16_t productId) {
  {
    // The lock ends with this block because Plug takes the same mutex, which a thread cannot lock
    // twice.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bPlugged) return false;
    m_nVendor = vendorId;
    m_nProduct = productId;
  }
  return Plug(kind);
}

bool SimBoardPeer::Plug(const std::string& kind, uint8_t id0, uint8_t id1) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_bPlugged || (kind != "hid" && kind != "serial")) return false;
  m_bSerial = kind == "serial";
  m_Id[0] = id0;
  m_Id[1] = id1;
  ++m_nDev;
  m_nStarts = 0;
  m_Tty.clear();
  if (m_bSerial) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      if (master >= 0) close(master);
      return false;
    }
    m_Tty = ptsname(master);
    // With a full terminal buffer, Report then gets a short or failed write and returns -1 instead
    // of hanging with m_Mutex held.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Raw from the start, so nothing is echoed before the server sets the line up.
    m_nSlaveHold = open(m_Tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave side stays open until Unplug, so the master sees no hang-up while the server has
    // the line closed.
    termios tio;
    if (m_nSlaveHold >= 0 && tcgetattr(m_nSlaveHold, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(m_nSlaveHold, TCSANOW, &tio);
    }
    m_nMaster = master;
  }
  m_bPlugged = true;
  // The device is announced before the interface beneath it; Unplug removes them in reverse.
  SendEvent("add", false);
  SendEvent("add", true);
  return true;
}

void SimBoardPeer::Unplug() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_bPlugged) return;
  if (m_nMaster >= 0) {
    int master = m_nMaster;
    // Cleared before the close, so that Loop's next pass does not pick up a closed descriptor.
    m_nMaster = -1;
    close(master);
  }
  if (m_nSlaveHold >= 0) close(m_nSlaveHold);
  m_nSlaveHold = -1;
  SendEvent("remove", true);
  SendEvent("remove", false);
  m_bPlugged = false;
  // Ids from PlugIds last for one plugging; a plain Plug afterwards gets the defaults.
  m_nVendor = 0;
  m_nProduct = 0;
}

int64_t SimBoardPeer::Report(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_bPlugged) return -1;
  if (m_bSerial) {
    // The time is taken before the write, so a delay measured from it includes the write itself.
    const int64_t t = NowNs();
    return write(m_nMaster, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? t
                                                                                            : -1;
  }
  // An 8-byte payload goes out as 10 bytes beginning 02 08; the length has one byte, which limits
  // a payload to 255.
  std::vector<uint8_t> report = {0x02, static_cast<uint8_t>(bytes.size())};
  report.insert(report.end(), bytes.begin(), bytes.end());
  const std::string line =
      "input " + std::to_string(m_nDev) + " " + simproto::HexBytes(report.data(), report.size());
  const int64_t t = NowNs();
  return SendLine(line) ? t : -1;
}

int64_t SimBoardPeer::RawReport(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Serial boards are refused, since these bytes go out as a complete HID report with no framing
  // added.
  if (!m_bPlugged || m_bSerial) return -1;
  const std::string line =
      "input " + std::to_string(m_nDev) + " " + simproto::HexBytes(bytes.data(), bytes.size());
  const int64_t t = NowNs();
  return SendLine(line) ? t : -1;
}
