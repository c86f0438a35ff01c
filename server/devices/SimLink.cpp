/*
 * Keeps the process's one connection to board-sim. A reader thread splits the socket's stream into
 * lines and files them under m_Mutex: plug events into a queue, input reports into the queue of
 * their board, camera commands into scenes. Other threads take them out through WaitEvent, ReadHid
 * and CameraScene, sleeping on two condition variables, one for events and one for reports. Writes
 * go the other way straight from the calling thread, under a mutex of their own. When the socket
 * closes, the boards still present are reported as removed.
 */
#include "SimLink.h"

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CameraScene.h"
#include "IoBackend.h"
#include "Log.h"
#include "SimCameraCommand.h"
#include "SimProtocol.h"

namespace {

int ConnectUnix(const char* path) {
  sockaddr_un addr{};
  // Equal length is refused too, because strcpy also needs room for the terminating null.
  if (strlen(path) >= sizeof addr.sun_path) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, path);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A missing field gives 0.
uint16_t HexField(const SimFields& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? 0 : static_cast<uint16_t>(strtoul(it->second.c_str(), nullptr, 16));
}

std::string Field(const SimFields& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? std::string() : it->second;
}

}  // namespace

CSimLink* CSimLink::Get() {
  static std::mutex mutex;
  static std::unique_ptr<CSimLink> link;
  // Held while connecting, so that threads arriving together at first use end up with one link. A
  // failed attempt is not remembered, and the next call tries again.
  std::lock_guard<std::mutex> lock(mutex);
  if (link) return link.get();
  const char* path = SimSocketPath();
  if (!path) return nullptr;
  int fd = ConnectUnix(path);
  if (fd < 0) {
    zlog::Error("cannot connect to board-sim at %s: %s", path, strerror(errno));
    return nullptr;
  }
  link = std::make_unique<CSimLink>(fd);
  return link.get();
}

// The thread starts in the body, not in the initialiser list, so the members it uses are already
// constructed.
CSimLink::CSimLink(int fd) : m_nFd(fd) { m_Reader = std::thread(&CSimLink::ReaderLoop, this); }

CSimLink::~CSimLink() {
  // Shutdown ends the read the reader thread is blocked in; without it the join could wait
  // forever. The descriptor is closed only after the join, so its number cannot be reused while
  // the thread still reads from it.
  shutdown(m_nFd, SHUT_RDWR);
  if (m_Reader.joinable()) m_Reader.join();
  close(m_nFd);
}

void CSimLink::ReaderLoop() {
  pthread_setname_np(pthread_self(), "board-simlink");
  std::string buffer;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(m_nFd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
    // A line may be split over two reads, so an unfinished tail stays in buffer until the next
    // chunk completes it.
    for (const std::string& line : simproto::TakeLines(&buffer)) HandleLine(line);
    // A peer that never ends a line must not grow the buffer without bound.
    if (buffer.size() > 65536) buffer.clear();
  }
  HandleClosed();
}

void CSimLink::HandleLine(const std::string& line) {
  std::vector<std::string> words = simproto::SplitWords(line);
  if (words.empty()) return;
  if (words[0] == "event") {
    HandleEvent(simproto::ParseFields(words, 1));
  } else if (words[0] == "input") {
    HandleInput(words);
  } else if (words[0] == "camera") {
    HandleCamera(words);
  }
}

void CSimLink::HandleEvent(SimFields fields) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const std::string action = Field(fields, "action");
  const std::string devpath = Field(fields, "devpath");
  const std::string devText = Field(fields, "dev");
  int dev = devText.empty() ? -1 : atoi(devText.c_str());
  // The old entry goes whatever the action is: a remove needs just that, and a repeated add
  // replaces its entry instead of listing the device twice.
  for (auto it = m_Present.begin(); it != m_Present.end(); ++it) {
    if (it->first == devpath) {
      m_Present.erase(it);
      break;
    }
  }
  if (action == "add") {
    SimFields present = fields;
    // Stored without the action, since the entry describes a device that is there; HandleClosed
    // later puts its own action in.
    present.erase("action");
    m_Present.emplace_back(devpath, present);
    if (dev >= 0 && !m_Boards.count(dev)) m_Boards[dev].fields = fields;
    if (dev >= 0 && Field(fields, "kind") == "camera" && !m_Scenes.count(dev)) {
      m_Scenes[dev] = std::make_shared<CCameraScene>(static_cast<uint32_t>(dev));
      // The driver the script chose before plugging, in place before the node can be opened.
      const SimCameraCommand driver = ParseSimCameraCommand(simproto::SplitWords(Field(fields, "driver")), 0);
      if (driver.type == SimCameraCommand::kDriver) m_Scenes[dev]->Apply(driver);
    }
  } else if (action == "remove" && dev >= 0) {
    auto scene = m_Scenes.find(dev);
    if (scene != m_Scenes.end()) {
      // Whoever still holds the scene's shared pointer learns here that the camera is gone; the
      // erase only drops this link's reference.
      scene->second->SetGone();
      m_Scenes.erase(scene);
    }
    auto it = m_Boards.find(dev);
    if (it != m_Boards.end()) {
      it->second.present = false;
      // An open board keeps its entry, marked absent, so that ReadHid can return -1; CloseHid
      // erases it afterwards.
      if (!it->second.open) m_Boards.erase(it);
    }
  }
  m_Events.push_back(std::move(fields));
  m_EventCond.notify_all();
  m_ReportCond.notify_all();  // a removed board ends its reads
}

void CSimLink::HandleInput(const std::vector<std::string>& words) {
  std::vector<uint8_t> bytes;
  if (words.size() < 2 || !simproto::ParseHexBytes(words, 2, &bytes)) return;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Boards.find(atoi(words[1].c_str()));
    // Reports for a board nobody has open are dropped, not saved for a later open.
    if (it == m_Boards.end() || !it->second.open || !it->second.present) return;
    // A reader that stopped reading must not let the queue grow without bound.
    if (it->second.reports.size() >= 1024) it->second.reports.pop_front();
    it->second.reports.push_back(std::move(bytes));
  }
  // After the lock is let go: a reader woken while it is held only finds it taken, sleeps again
  // and has to be woken a second time (two thread switches per report instead of one).
  m_ReportCond.notify_all();
}

// The simulator went away: for the server every board is unplugged.
void CSimLink::HandleClosed() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bClosed = true;
  for (auto& present : m_Present) {
    SimFields removal = present.second;
    // Made to look like a removal sent by the simulator, so readers of the event queue need no
    // special case for a lost connection.
    removal["action"] = "remove";
    m_Events.push_back(removal);
  }
  m_Present.clear();
  for (auto& scene : m_Scenes) scene.second->SetGone();
  m_Scenes.clear();
  for (auto it = m_Boards.begin(); it != m_Boards.end();) {
    it->second.present = false;
    it = it->second.open ? std::next(it) : m_Boards.erase(it);
  }
  m_EventCond.notify_all();
  m_ReportCond.notify_all();
}

// Returns 1 with an event, 0 after a time-out or a wake, and -1 when the link is closed and
// nothing is queued. Events still queued are delivered before the closure shows. With untilWoken,
// a closed link does not end the wait early, which keeps a caller that loops from spinning on -1.
int CSimLink::WaitEvent(int timeoutMs, SimFields* event, bool untilWoken) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  auto ready = [&] { return !m_Events.empty() || m_bEventWake || (m_bClosed && !untilWoken); };
  if (timeoutMs < 0)
    m_EventCond.wait(lock, ready);
  else
    m_EventCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  const bool woken = m_bEventWake;
  m_bEventWake = false;
  if (m_Events.empty()) return m_bClosed && !woken ? -1 : 0;
  *event = std::move(m_Events.front());
  m_Events.pop_front();
  return 1;
}

void CSimLink::WakeEvents() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_bEventWake = true;
  m_EventCond.notify_all();
}

void CSimLink::DropEvents() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Only the queue is emptied; m_Present still lists the devices that are plugged in.
  m_Events.clear();
}

void CSimLink::WakeHid(int dev) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Boards.find(dev);
  if (it == m_Boards.end()) return;
  // The flag stays set until a ReadHid consumes it, so a wake that comes just before the read is
  // not lost.
  it->second.woken = true;
  m_ReportCond.notify_all();
}

std::vector<SimFields> CSimLink::Present(const std::string& subsystem) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::vector<SimFields> out;
  for (const auto& present : m_Present)
    if (Field(present.second, "subsystem") == subsystem) out.push_back(present.second);
  return out;
}

// Takes no lock itself: the caller must already hold m_Mutex, which is not recursive.
int CSimLink::FindBoard(const char* kind, uint16_t vendorId, uint16_t productId) {
  for (const auto& board : m_Boards) {
    const SimFields& f = board.second.fields;
    if (board.second.present && Field(f, "kind") == kind && HexField(f, "idVendor") == vendorId &&
        HexField(f, "idProduct") == productId)
      return board.first;
  }
  return -1;
}

int CSimLink::OpenHid(uint16_t vendorId, uint16_t productId) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  int dev = FindBoard("hid", vendorId, productId);
  if (dev < 0) return -1;
  Board& board = m_Boards[dev];
  board.open = true;
  // A new opening starts with an empty queue, without reports meant for an earlier one.
  board.reports.clear();
  return dev;
}

int CSimLink::ReadHid(int dev, uint8_t* buffer, size_t length, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  auto gone = [&] {
    auto it = m_Boards.find(dev);
    return it == m_Boards.end() || !it->second.present;
  };
  // The test of gone() has to come first, because m_Boards[dev] would create an entry for a board
  // that was erased.
  auto ready = [&] { return gone() || m_Boards[dev].woken || !m_Boards[dev].reports.empty(); };
  if (timeoutMs < 0)
    m_ReportCond.wait(lock, ready);
  else
    m_ReportCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  if (gone()) return -1;
  Board& board = m_Boards[dev];
  board.woken = false;
  // Reached with an empty queue after a time-out or a wake. If a report is queued as well, it is
  // returned and the wake is used up with it.
  if (board.reports.empty()) return 0;
  std::vector<uint8_t> report = std::move(board.reports.front());
  board.reports.pop_front();
  // One call takes one whole report: a 64-byte report read into 50 bytes gives 50, and the other
  // 14 are lost.
  size_t n = std::min(length, report.size());
  memcpy(buffer, report.data(), n);
  return static_cast<int>(n);
}

int CSimLink::WriteHid(int dev, const uint8_t* data, size_t length) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Boards.find(dev);
    // The lock ends with this block, before the send: a send that blocks must not keep the reader
    // thread from m_Mutex.
    if (it == m_Boards.end() || !it->second.present) return -1;
  }
  std::string line = "write " + std::to_string(dev) + " " + simproto::HexBytes(data, length) + "\n";
  return SendLine(line) ? static_cast<int>(length) : -1;
}

void CSimLink::CloseHid(int dev) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  auto it = m_Boards.find(dev);
  if (it == m_Boards.end()) return;
  it->second.open = false;
  it->second.reports.clear();
  // The board was unplugged while open, so its entry was kept until now.
  if (!it->second.present) m_Boards.erase(it);
}

std::string CSimLink::FindTty(uint16_t vendorId, uint16_t productId) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  int dev = FindBoard("serial", vendorId, productId);
  return dev < 0 ? std::string() : Field(m_Boards[dev].fields, "tty");
}

// "camera DEV COMMAND...": what a camera board shows from now on.
void CSimLink::HandleCamera(const std::vector<std::string>& words) {
  if (words.size() < 3) return;
  SimCameraCommand command = ParseSimCameraCommand(words, 2);
  if (command.type == SimCameraCommand::kNone || command.type == SimCameraCommand::kInvalid) {
    zlog::Error("board-sim: camera command not understood: %s", words[2].c_str());
    return;
  }
  std::shared_ptr<CCameraScene> scene;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Scenes.find(atoi(words[1].c_str()));
    if (it == m_Scenes.end()) return;
    // The copied pointer keeps the scene alive if the camera is removed meanwhile, and lets Apply
    // run without m_Mutex held.
    scene = it->second;
  }
  scene->Apply(command);
}

std::shared_ptr<CCameraScene> CSimLink::CameraScene(const std::string& devnode) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (const auto& present : m_Present) {
    const SimFields& f = present.second;
    if (Field(f, "subsystem") != "video4linux" || Field(f, "devnode") != devnode) continue;
    // The device node leads to the board number, and that number to the scene; null when either is
    // unknown.
    auto it = m_Scenes.find(atoi(Field(f, "dev").c_str()));
    return it == m_Scenes.end() ? nullptr : it->second;
  }
  return nullptr;
}

bool CSimLink::SendLine(const std::string& line) {
  // Held for the whole line, because send may take only part of it and another thread's line could
  // otherwise land in the middle.
  std::lock_guard<std::mutex> lock(m_SendMutex);
  size_t done = 0;
  while (done < line.size()) {
    // With MSG_NOSIGNAL a closed peer shows up as an error here instead of a SIGPIPE, which by
    // default would end the process.
    ssize_t n = send(m_nFd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
