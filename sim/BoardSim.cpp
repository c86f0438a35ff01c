/*
 * Simulates one plugged board at a time for a server on a Unix socket, driven by a command script
 * on standard input. Run is a poll loop in one thread: script lines are parsed into m_Pending,
 * RunCommands executes them in order, and Plug, Report and Unplug send event and input lines to
 * the server and to watchers on a second socket. A serial board's reports travel through a
 * pseudo-terminal instead. Writes from the server arrive by either route and meet in
 * BoardReceived, which prints and answers them. A descriptor of -1 means closed and a null
 * m_pBoard means nothing is plugged.
 */
#include "BoardSim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "SimProtocol.h"

namespace {

// The paths nest, interface under device and video node under interface. They stay the same for
// each plug, as only one board exists at a time; the dev number tells successive boards apart.
const char* kDevicePath = "/devices/sim/usb1/1-1";
const char* kInterfacePath = "/devices/sim/usb1/1-1/1-1:1.0";
const char* kVideoPath = "/devices/sim/usb1/1-1/1-1:1.0/video4linux/video0";

// Standard output is how tests follow the simulator: every line goes out at once.
void Say(const std::string& line) {
  fprintf(stdout, "%s\n", line.c_str());
  fflush(stdout);
}

void Complain(const std::string& text) { fprintf(stderr, "board-sim: %s\n", text.c_str()); }

std::string Hex4(uint16_t value) {
  char text[8];
  snprintf(text, sizeof text, "%04x", value);
  return text;
}

// The offset skips framing in front of the payload. The write 02 02 CE 00 matches at offset 2,
// while a serial CE 00 matches at offset 0. The size test comes first, so a short write is simply
// no match.
bool IsStartCommand(const std::vector<uint8_t>& bytes, size_t offset) {
  return bytes.size() >= offset + 2 && bytes[offset] == 0xCE && bytes[offset + 1] == 0x00;
}

// An empty prefix matches every write.
bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

bool CBoardSim::Board::IsSerial() const { return strcmp(kind->name, "serial") == 0; }
bool CBoardSim::Board::IsCamera() const { return strcmp(kind->name, "camera") == 0; }

CBoardSim::CBoardSim(std::string socketPath) : m_strSocketPath(std::move(socketPath)) {}

// The socket paths are unlinked only if this object still holds their listeners, so after a failed
// Listen the path is left alone.
CBoardSim::~CBoardSim() {
  Unplug(false);
  if (m_nClient >= 0) close(m_nClient);
  for (int fd : m_Watchers) close(fd);
  if (m_nWatchListen >= 0) {
    close(m_nWatchListen);
    unlink((m_strSocketPath + ".watch").c_str());
  }
  if (m_nListen >= 0) {
    close(m_nListen);
    unlink(m_strSocketPath.c_str());
  }
}

bool CBoardSim::Listen() {
  sockaddr_un addr{};
  // An equal length is refused too, because strcpy below also needs room for the terminating zero.
  if (m_strSocketPath.size() >= sizeof addr.sun_path) {
    Complain("socket path too long");
    return false;
  }
  // A socket file left by an earlier run would make bind fail, so it is removed first. The type
  // check keeps a mistyped path from deleting an ordinary file.
  struct stat st;
  if (lstat(m_strSocketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    unlink(m_strSocketPath.c_str());
  m_nListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, m_strSocketPath.c_str());
  if (m_nListen < 0 || bind(m_nListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(m_nListen, 1) != 0) {
    Complain("cannot listen on " + m_strSocketPath + ": " + strerror(errno));
    if (m_nListen >= 0) close(m_nListen);
    m_nListen = -1;
    return false;
  }
  // The watcher socket is optional: if its path is too long or it cannot be opened, m_nWatchListen
  // stays -1 and the simulator still runs for the server.
  const std::string watch = m_strSocketPath + ".watch";
  if (watch.size() < sizeof addr.sun_path) {
    if (lstat(watch.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(watch.c_str());
    m_nWatchListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un w{};
    w.sun_family = AF_UNIX;
    strcpy(w.sun_path, watch.c_str());
    if (m_nWatchListen >= 0 &&
        (bind(m_nWatchListen, reinterpret_cast<sockaddr*>(&w), sizeof w) != 0 || listen(m_nWatchListen, 4) != 0)) {
      Complain("cannot listen on " + watch + ": " + strerror(errno));
      close(m_nWatchListen);
      m_nWatchListen = -1;
    }
  }
  return true;
}

int CBoardSim::Run() {
  if (!Listen()) return 1;
  Say("ready");
  while (!m_bQuit) {
    RunCommands();
    if (m_bQuit) break;
    // The script ended and everything in it ran: done, as with "quit".
    if (!m_bStdinOpen && m_Pending.empty() && std::chrono::steady_clock::now() >= m_WaitUntil)
      break;
    // Rebuilt on each pass because clients, watchers and the board's terminal come and go.
    // Handlers may close descriptors or change m_Watchers while the loop below walks this list,
    // which is a separate copy.
    std::vector<pollfd> fds;
    auto add = [&fds](int fd) { fds.push_back(pollfd{fd, POLLIN, 0}); };
    // The listener is polled only while no server is connected, so a second one waits in the
    // backlog until the first has gone.
    add(m_nClient >= 0 ? m_nClient : m_nListen);
    if (m_nWatchListen >= 0) add(m_nWatchListen);
    for (int fd : m_Watchers) add(fd);
    if (m_bStdinOpen) add(STDIN_FILENO);
    if (m_pBoard && m_pBoard->master >= 0) add(m_pBoard->master);
    if (poll(fds.data(), fds.size(), PollTimeout()) < 0) {
      if (errno == EINTR) continue;
      Complain(std::string("poll: ") + strerror(errno));
      return 1;
    }
    for (const pollfd& p : fds) {
      if (!p.revents) continue;
      if (p.fd == m_nListen && m_nClient < 0)
        AcceptClient();
      else if (p.fd == m_nClient)
        OnClientReadable();
      else if (p.fd == m_nWatchListen)
        AcceptWatcher();
      else if (std::find(m_Watchers.begin(), m_Watchers.end(), p.fd) != m_Watchers.end())
        OnWatcherReadable(p.fd);
      else if (p.fd == STDIN_FILENO)
        OnStdinReadable();
      else if (m_pBoard && p.fd == m_pBoard->master)
        OnBoardReadable();
    }
  }
  // Reached by "quit" or the script's end: a server that is still connected sees the board removed
  // before the socket closes.
  Unplug(true);
  return 0;
}

int CBoardSim::PollTimeout() const {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      m_WaitUntil - std::chrono::steady_clock::now());
  // The cast drops fractions, so one millisecond is added to avoid waking early: 2.7 ms left
  // becomes 2, then 3.
  if (left.count() > 0) return static_cast<int>(left.count()) + 1;
  // Less than a millisecond left counts as 0. With commands queued the loop then polls without
  // blocking until the wait is over; otherwise it sleeps until a descriptor is ready.
  return (m_nClient >= 0 && !m_Pending.empty()) ? 0 : -1;
}

// Commands run only while the server is connected, and not during a "wait".
void CBoardSim::RunCommands() {
  // The conditions are read again before each command, since Execute may set m_bQuit or move
  // m_WaitUntil. A report queued behind a "wait" therefore stays in m_Pending.
  while (!m_bQuit && m_nClient >= 0 && !m_Pending.empty() &&
         std::chrono::steady_clock::now() >= m_WaitUntil) {
    SimCommand command = m_Pending.front();
    m_Pending.pop_front();
    Execute(command);
  }
}

void CBoardSim::Execute(const SimCommand& command) {
  switch (command.type) {
    case SimCommand::kPlug:
      Plug(command);
      break;
    case SimCommand::kUnplug:
      if (m_pBoard)
        Unplug(true);
      else
        Complain("unplug: no board plugged");
      break;
    case SimCommand::kReport:
      Report(command.bytes, false, "report");
      break;
    case SimCommand::kRaw:
      Report(command.bytes, true, "raw");
      break;
    case SimCommand::kWhen:
      m_Rules.push_back(Rule{command.bytes, command.reply, command.replyRaw});
      break;
    case SimCommand::kForget:
      m_Rules.clear();
      break;
    case SimCommand::kWait:
      m_WaitUntil =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(command.milliseconds);
      break;
    case SimCommand::kQuit:
      m_bQuit = true;
      break;
    case SimCommand::kCamera:
      // A driver applies to cameras plugged later too.
      if (command.camera.rfind("driver", 0) == 0) {
        m_strCameraDriver = command.camera;
        // With no camera plugged, a driver is only remembered, without a complaint; BoardEventLine
        // adds it when a camera arrives.
        if (!m_pBoard || !m_pBoard->IsCamera()) break;
      }
      if (!m_pBoard || !m_pBoard->IsCamera())
        Complain("camera commands need a camera board plugged: " + command.camera);
      else
        SendLine(m_LastCamera = "camera " + std::to_string(m_pBoard->dev) + " " + command.camera);
      break;
    default:
      break;
  }
}

// Nothing is kept if the pseudo-terminal cannot be made: m_pBoard is assigned only once the board
// is complete, and the events come after that because BoardEventLine reads it.
void CBoardSim::Plug(const SimCommand& command) {
  if (m_pBoard) {
    Complain("plug: a board is already plugged");
    return;
  }
  auto board = std::make_unique<Board>();
  board->kind = command.kind;
  board->vendorId = command.vendorId;
  board->productId = command.productId;
  board->product = command.product;
  // Numbers are not reused, so a late write addressed to an unplugged board cannot reach its
  // successor.
  board->dev = m_nNextDev++;
  board->id0 = command.id0;
  board->id1 = command.id1;
  if (board->IsSerial()) {
    board->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (board->master < 0 || grantpt(board->master) != 0 || unlockpt(board->master) != 0) {
      Complain(std::string("cannot create a pseudo-terminal: ") + strerror(errno));
      if (board->master >= 0) close(board->master);
      return;
    }
    board->tty = ptsname(board->master);
    // Nonblocking, so that neither a read nor a write on the terminal can stall the poll loop.
    fcntl(board->master, F_SETFL, fcntl(board->master, F_GETFL) | O_NONBLOCK);
    // Raw from the start, so nothing the board sends is echoed before the server sets the line up.
    board->slaveHold = open(board->tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios tio;
    // The slave end stays open for the board's whole life. On Linux a master with no open slave
    // reports a hangup, which would wake poll again and again whenever the server closes the line.
    if (board->slaveHold >= 0 && tcgetattr(board->slaveHold, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(board->slaveHold, TCSANOW, &tio);
    }
  }
  m_pBoard = std::move(board);
  // The last camera line belonged to the previous board and must not be replayed to a watcher that
  // joins now.
  m_LastCamera.clear();
  SendBoardEvent("add", Node::kDevice);
  SendBoardEvent("add", Node::kInterface);
  if (m_pBoard->IsCamera()) SendBoardEvent("add", Node::kVideo);
}

// Removal events go out in the reverse order of Plug, children before the device. The board is
// released last because building those events still needs its fields.
void CBoardSim::Unplug(bool announce) {
  if (!m_pBoard) return;
  if (m_pBoard->master >= 0) close(m_pBoard->master);
  if (m_pBoard->slaveHold >= 0) close(m_pBoard->slaveHold);
  m_pBoard->master = m_pBoard->slaveHold = -1;
  if (announce && m_nClient >= 0) {
    if (m_pBoard->IsCamera()) SendBoardEvent("remove", Node::kVideo);
    SendBoardEvent("remove", Node::kInterface);
    SendBoardEvent("remove", Node::kDevice);
  }
  m_pBoard.reset();
}

void CBoardSim::SendBoardEvent(const char* action, Node node) { SendLine(BoardEventLine(action, node)); }

std::string CBoardSim::BoardEventLine(const char* action, Node node) const {
  std::map<std::string, std::string> f;
  f["action"] = action;
  if (node == Node::kVideo) {
    // The camera's video device: udev names the node, its USB device gives ids and product name.
    f["subsystem"] = "video4linux";
    f["devpath"] = kVideoPath;
    f["devnode"] = "/dev/video-sim" + std::to_string(m_pBoard->dev);
  } else {
    f["subsystem"] = "usb";
    f["devtype"] = node == Node::kInterface ? "usb_interface" : "usb_device";
    f["devpath"] = node == Node::kInterface ? kInterfacePath : kDevicePath;
  }
  f["idVendor"] = Hex4(m_pBoard->vendorId);
  f["idProduct"] = Hex4(m_pBoard->productId);
  f["product"] = m_pBoard->product;
  f["kind"] = m_pBoard->kind->name;
  f["dev"] = std::to_string(m_pBoard->dev);
  // Only a serial board has a tty name, so for others the field is left out rather than sent
  // empty.
  if (!m_pBoard->tty.empty()) f["tty"] = m_pBoard->tty;
  if (m_pBoard->IsCamera() && !m_strCameraDriver.empty()) f["driver"] = m_strCameraDriver;
  return "event " + simproto::FormatFields(f);
}

// The verb only labels complaints. A serial board gets the bytes unframed whether raw is set or
// not; for the others raw decides whether the two header bytes are added. The payload CE 01 goes
// out as 02 02 CE 01.
void CBoardSim::Report(const std::vector<uint8_t>& bytes, bool raw, const char* verb) {
  if (!m_pBoard) {
    Complain(std::string(verb) + ": no board plugged");
    return;
  }
  if (m_pBoard->IsCamera()) {
    Complain(std::string(verb) + ": a camera board sends no reports");
  } else if (m_pBoard->master >= 0) {
    if (write(m_pBoard->master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      Complain(std::string(verb) + ": " + strerror(errno));
  } else if (raw) {
    SendInput(bytes);
  } else {
    // Report identifier 02 and the payload's length in front of it.
    std::vector<uint8_t> report = {0x02, static_cast<uint8_t>(bytes.size())};
    report.insert(report.end(), bytes.begin(), bytes.end());
    SendInput(report);
  }
}

// One HID input report of the plugged board, bytes as given.
void CBoardSim::SendInput(const std::vector<uint8_t>& report) {
  SendLine("input " + std::to_string(m_pBoard->dev) + " " +
           simproto::HexBytes(report.data(), report.size()));
}

void CBoardSim::SendLine(const std::string& line) {
  if (m_nClient >= 0) SendTo(m_nClient, line, true);
  // A watcher that does not read loses lines rather than holding up the server's boards.
  for (int fd : m_Watchers) SendTo(fd, line, false);
}

void CBoardSim::SendTo(int fd, const std::string& line, bool wait) {
  std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a vanished reader into an error return instead of a SIGPIPE that would
    // end the process. The loop is needed because send may take only part of the text.
    ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the read side notices the loss
    done += static_cast<size_t>(n);
  }
}

void CBoardSim::AcceptWatcher() {
  const int fd = accept4(m_nWatchListen, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  m_Watchers.push_back(fd);
  SendTo(fd, "hello board-sim " + std::to_string(simproto::kVersion), false);
  // What is plugged now, as the server saw it arrive, and what its camera shows.
  if (m_pBoard) {
    // A joining server needs no such replay: commands run only while one is connected and
    // DropClient unplugs, so no board exists when it arrives.
    SendTo(fd, BoardEventLine("add", Node::kDevice), false);
    SendTo(fd, BoardEventLine("add", Node::kInterface), false);
    if (m_pBoard->IsCamera()) SendTo(fd, BoardEventLine("add", Node::kVideo), false);
    if (!m_LastCamera.empty()) SendTo(fd, m_LastCamera, false);
  }
  Say("watcher joined");
}

void CBoardSim::OnWatcherReadable(int fd) {
  char chunk[4096];
  const ssize_t n = read(fd, chunk, sizeof chunk);
  // Reading serves only to notice the end of the connection; received bytes are drained so that
  // poll does not keep reporting them.
  if (n > 0 || (n < 0 && errno == EINTR)) return;  // a watcher's words drive nothing
  close(fd);
  m_Watchers.erase(std::find(m_Watchers.begin(), m_Watchers.end(), fd));
  Say("watcher left");
}

void CBoardSim::AcceptClient() {
  m_nClient = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
  if (m_nClient < 0) return;
  // Half a line left by the previous server must not be joined to the first line of this one.
  m_ClientBuffer.clear();
  SendLine("hello board-sim " + std::to_string(simproto::kVersion));
  Say("connected");
}

// The server went away: its boards go with it silently; wait for it to come back.
void CBoardSim::DropClient() {
  // Only the board goes. Queued commands, rules, a running wait and the dev counter are kept, so
  // the script continues with the next server.
  Unplug(false);
  close(m_nClient);
  m_nClient = -1;
  Say("disconnected");
}

void CBoardSim::OnClientReadable() {
  char chunk[4096];
  ssize_t n = read(m_nClient, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    DropClient();
    return;
  }
  m_ClientBuffer.append(chunk, static_cast<size_t>(n));
  for (const std::string& line : simproto::TakeLines(&m_ClientBuffer)) OnClientLine(line);
  // Text still in the buffer after the lines are handled is the start of an unfinished one; the
  // limit keeps endless input without a newline from growing it forever.
  if (m_ClientBuffer.size() > 65536) m_ClientBuffer.clear();
}

void CBoardSim::OnClientLine(const std::string& line) {
  std::vector<std::string> words = simproto::SplitWords(line);
  if (words.size() < 2 || words[0] != "write") return;
  std::vector<uint8_t> bytes;
  // A write is dropped without a message when no board is plugged, when it names another dev
  // number or when its hex does not parse.
  if (!m_pBoard || atoi(words[1].c_str()) != m_pBoard->dev ||
      !simproto::ParseHexBytes(words, 2, &bytes))
    return;
  BoardReceived(bytes, 2);  // behind the report identifier and length byte
}

void CBoardSim::OnStdinReadable() {
  char chunk[4096];
  ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return;
  if (n <= 0) {
    // At end of input the descriptor would stay readable and keep waking poll, so it is no longer
    // polled. The added newline completes a last line that had none.
    m_bStdinOpen = false;
    if (!m_StdinBuffer.empty()) m_StdinBuffer += '\n';
  } else {
    m_StdinBuffer.append(chunk, static_cast<size_t>(n));
  }
  for (const std::string& line : simproto::TakeLines(&m_StdinBuffer)) {
    SimCommand command = ParseSimCommand(line);
    // Bad lines are reported as soon as they are read, even while earlier commands are still
    // waiting for a server.
    if (command.type == SimCommand::kInvalid)
      Complain(command.error + ": " + line);
    else if (command.type != SimCommand::kNone)
      m_Pending.push_back(command);
  }
}

void CBoardSim::OnBoardReadable() {
  uint8_t chunk[256];
  // A serial line has no message boundaries: whatever one read returns, at most 256 bytes, is
  // treated as one write.
  ssize_t n = read(m_pBoard->master, chunk, sizeof chunk);
  if (n <= 0) return;
  BoardReceived(std::vector<uint8_t>(chunk, chunk + n), 0);
}

void CBoardSim::BoardReceived(const std::vector<uint8_t>& bytes, size_t payloadOffset) {
  Say("write " + simproto::HexBytes(bytes.data(), bytes.size()));
  // The start answer goes out before any rule's reply. Its payload is the two id bytes and six
  // zeros, so a board without a terminal sends 02 08 in front of them.
  if (IsStartCommand(bytes, payloadOffset))
    Report({m_pBoard->id0, m_pBoard->id1, 0, 0, 0, 0, 0, 0}, false, "answer");
  // The script's rules match the write as printed above; every rule that matches answers.
  for (const Rule& rule : m_Rules) {
    if (!m_pBoard) break;
    // Prefixes are compared from the first byte, header included, so a rule for a start command on
    // a board without a terminal begins with the identifier and length, not with CE.
    if (StartsWith(bytes, rule.prefix)) Report(rule.reply, rule.raw, "when");
  }
}
