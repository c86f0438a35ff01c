// Faults a classroom machine meets, injected under the real board-server:
//
//   fault                                        what must hold
//   SIGKILL in the middle of configuration saves the file is always a complete file
//   control port taken at start                  one clear error, exit status not 0
//   whiteboard application's UDP port taken       the board still works
//   board gone while it is being identified      the daemon stays, takes the next board
//   board gone in the middle of a calibration     nothing saved, no button held, next board works
//   disk full when saving (small tmpfs)          the old file stays, the daemon goes on
//   X server dies under the daemon                it ends with one clear line; no button stays
//                                                pressed in the next X server
#include <gtest/gtest.h>

#include <X11/X.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <tinyxml2.h>
#include <sched.h>
#include <sys/stat.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "BoardRig.h"
#include "ChildProcess.h"
#include "EtpdReport.h"
#include "InstallTree.h"
#include "SimBoardPeer.h"
#include "Sockets.h"
#include "XPointer.h"
#include "Xvfb.h"

namespace {

constexpr int kLinkPort = 9999;
constexpr int kWhiteboardPort = 10000;
const std::string kConnect = "#Zyn@Connect@StyleETPD";
const std::string kDisConnect = "#Zyn@DisConnect@StyleETPD";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The element and attribute names of a configuration text; empty when it does not parse.
std::set<std::string> Shape(const std::string& text) {
  std::set<std::string> names;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement())
    return names;
  for (auto* s = doc.RootElement()->FirstChildElement(); s; s = s->NextSiblingElement())
    for (auto* k = s->FirstChildElement(); k; k = k->NextSiblingElement())
      for (auto* a = k->FirstAttribute(); a; a = a->Next())
        names.insert(std::string(s->Name()) + "/" + k->Name() + "/" + a->Name());
  return names;
}

// A control channel client speaking the toolkit's IPC framing by hand: a code byte, then strings
// as a 32-bit little-endian length and the bytes.
class ControlClient {
 public:
  ~ControlClient() {
    if (m_Fd >= 0) close(m_Fd);
  }
  bool Connect(int port, const std::string& topic) {
    m_Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (m_Fd < 0 || connect(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    return Ask(10, topic);
  }
  // StartAdvise on an item; true when the server accepts it.
  bool StartAdvise(const std::string& item) { return Ask(4, item); }

 private:
  bool Ask(uint8_t code, const std::string& text) {
    std::string m(1, static_cast<char>(code));
    const uint32_t n = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) m += static_cast<char>((n >> (8 * i)) & 0xFF);
    m += text;
    if (write(m_Fd, m.data(), m.size()) != static_cast<ssize_t>(m.size())) return false;
    pollfd p = {m_Fd, POLLIN, 0};
    uint8_t reply = 0;
    return poll(&p, 1, 10000) == 1 && read(m_Fd, &reply, 1) == 1 && reply == code;
  }
  int m_Fd = -1;
};

class Fault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x->Ok());
    port = FreeTcpPort();
    ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(port)));
  }

  std::string SimSocket() const { return tree.Home() + "/board.sock"; }
  std::map<std::string, std::string> ServerEnv() const {
    auto env = tree.Env();
    env["DISPLAY"] = x->Display();
    env["BOARD_SIM_SOCKET"] = SimSocket();
    return env;
  }
  // board-server with an in-process board ready to plug. On this machine board-server now and
  // then ends at once with "Unable to initialize GTK+" although its X server answers; such a
  // start is not the fault under test and is made again, twice at most.
  void Start() {
    for (int attempt = 0; attempt < 3; ++attempt)
      if (TryStart()) return;
    FAIL() << server->Output();
  }
  bool TryStart() {
    server.reset();
    board.reset();  // first: the old peer removes its socket file when it goes
    board.reset(new SimBoardPeer(SimSocket()));
    if (!board->Ok()) return false;
    server.reset(new ChildProcess({BOARD_SERVER_BIN}, ServerEnv()));
    return board->WaitConnected(15000);
  }
  // The board arrives and draws a short stroke; true when the X server saw button 1 go down.
  bool PlugAndPress() {
    if (!board->Plug("hid")) return false;
    for (int i = 0; i < 100; ++i) {
      board->Report(etpd::Report(etpd::kPen1, etpd::kTouch, 8000 + i, 8000));
      usleep(30000);
      if (QueryPointer(x->Display()).mask & Button1Mask) return true;
    }
    return false;
  }

  // Polls until the X server has button 1 up.
  bool ButtonComesUp() {
    return WaitUntil([&] { return !(QueryPointer(x->Display()).mask & Button1Mask); }, 5000);
  }

  std::unique_ptr<Xvfb> x{new Xvfb()};
  InstallTree tree;
  int port = 0;
  std::unique_ptr<SimBoardPeer> board;
  std::unique_ptr<ChildProcess> server;
};

// Each round kills the daemon at a random moment of a board's arrival, which saves the device
// path and the running style, and of its removal, which saves again. 200 rounds in four tests of
// 50, so that each stays within the time a test may take.
class KilledDuringSaves : public Fault, public ::testing::WithParamInterface<int> {};

// A save replaces the file by renaming a new one over it. Some file systems hand a freed inode
// number straight out again, so two saves in one round can bring the old number back: the
// modification time tells the new file from the old one.
struct FileStamp {
  ino_t inode = 0;
  timespec modified{};
  bool operator!=(const FileStamp& o) const {
    return inode != o.inode || modified.tv_sec != o.modified.tv_sec ||
           modified.tv_nsec != o.modified.tv_nsec;
  }
};

FileStamp Stamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_mtim};
}

TEST_P(KilledDuringSaves, LeavesACompleteFile) {
  const std::set<std::string> shape = Shape(ReadAll(tree.ConfigPath()));
  ASSERT_FALSE(shape.empty());
  const char* env = std::getenv("BOARD_FAULT_KILLS");
  const int rounds = env ? std::atoi(env) / 4 : 50;
  std::mt19937 random(12345 + GetParam());
  int saved = 0, failedStarts = 0;
  for (int round = 0; round < rounds; ++round) {
    // A start that fails in the toolkit's start-up (see Start) is counted and made again.
    while (!TryStart()) {
      ++failedStarts;
      ASSERT_LE(failedStarts, 15) << "round " << round << ": " << server->Output();
    }
    const FileStamp before = Stamp(tree.ConfigPath());
    ASSERT_TRUE(board->Plug("hid"));
    usleep(std::uniform_int_distribution<int>(0, 1000000)(random));
    if (round % 2) {
      board->Unplug();
      usleep(std::uniform_int_distribution<int>(0, 100000)(random));
    }
    kill(server->Pid(), SIGKILL);
    server->Wait(5000);
    server.reset();
    board.reset();
    const std::string after = ReadAll(tree.ConfigPath());
    ASSERT_EQ(shape, Shape(after)) << "round " << round << ": the file is not complete:\n" << after;
    saved += Stamp(tree.ConfigPath()) != before;
  }
  // The kills must have fallen around saves, not all before them.
  EXPECT_GT(saved, 0);
  std::printf("[ kills    ] %d rounds, %d with a save, %d failed starts made again\n", rounds,
              saved, failedStarts);
}
INSTANTIATE_TEST_SUITE_P(Fault, KilledDuringSaves, ::testing::Values(0, 1, 2, 3));

TEST_F(Fault, ControlPortTakenEndsWithOneClearError) {
  TcpListener holder;
  ASSERT_TRUE(tree.Set("Global", "port", "num", std::to_string(holder.Port())));
  ChildProcess server({BOARD_SERVER_BIN}, ServerEnv());
  const int rc = server.Wait(20000);
  EXPECT_NE(-1, rc) << "still running: " << server.Output();
  EXPECT_NE(0, rc) << server.Output();
  const std::string line =
      "cannot listen for the control channel on 127.0.0.1:" + std::to_string(holder.Port());
  EXPECT_EQ(1, server.Count(line)) << server.Output();
}

TEST_F(Fault, WhiteboardPortTakenLeavesTheBoardWorking) {
  UdpPeer holder(kLinkPort);  // another program sits on the daemon's end of the local link
  ASSERT_TRUE(holder.Ok());
  UdpPeer app(kWhiteboardPort);
  Start();
  EXPECT_TRUE(PlugAndPress()) << server->Output();
  board->Report(etpd::Report(etpd::kPen1, etpd::kUp, 8000, 8000));
  EXPECT_TRUE(ButtonComesUp()) << server->Output();
  EXPECT_TRUE(server->Running()) << server->Output();
}

TEST_F(Fault, BoardGoneDuringIdentificationLeavesTheDaemonReady) {
  UdpPeer app(kWhiteboardPort);
  ASSERT_TRUE(app.Ok());
  Start();
  board->SetAnswering(false);  // identification waits for the answer to the start command
  ASSERT_TRUE(board->Plug("hid"));
  ASSERT_TRUE(board->WaitStartCommands(1, 10000)) << server->Output();
  board->Unplug();
  // A daemon that fell over the gone board does not announce the next one.
  board->SetAnswering(true);
  ASSERT_TRUE(board->Plug("hid"));
  EXPECT_TRUE(app.WaitFor(kConnect, 20000)) << server->Output();
  EXPECT_TRUE(server->Running());
}

// The board goes while the pen rests on the third target of a 4-point calibration.
TEST_F(Fault, BoardGoneDuringCalibrationSavesNothingAndHoldsNoButton) {
  UdpPeer app(kWhiteboardPort);
  ASSERT_TRUE(app.Ok());
  Start();
  ASSERT_TRUE(board->Plug("hid"));
  ASSERT_TRUE(app.WaitFor(kConnect, 15000)) << server->Output();
  const std::string record = tree.Get("ZynBoardWorkETPD", "coordinate", "dot0");
  ControlClient tool;
  ASSERT_TRUE(tool.Connect(port, "Orient")) << server->Output();
  ASSERT_TRUE(tool.StartAdvise("4")) << server->Output();
  const int targets[][2] = {{2000, 2000}, {2000, 14000}, {14000, 2000}};
  for (const auto& t : targets) {
    for (int i = 0; i < 12; ++i) board->Report(etpd::Report(etpd::kPen1, etpd::kTouch, t[0], t[1]));
    if (&t != &targets[2]) board->Report(etpd::Report(etpd::kPen1, etpd::kUp, t[0], t[1]));
  }
  board->Unplug();
  // The removal is handled (the link closes after it) without a save or a held button.
  ASSERT_TRUE(app.WaitFor(kDisConnect, 10000)) << server->Output();
  ASSERT_TRUE(WaitUntil([] { return UdpPortFree(kLinkPort); }, 10000)) << server->Output();
  ASSERT_TRUE(server->Running()) << server->Output();
  EXPECT_TRUE(ButtonComesUp()) << server->Output();
  EXPECT_EQ(record, tree.Get("ZynBoardWorkETPD", "coordinate", "dot0"));
  // The next board draws as usual.
  EXPECT_TRUE(PlugAndPress()) << server->Output();
  board->Report(etpd::Report(etpd::kPen1, etpd::kUp, 8000, 8000));
  EXPECT_TRUE(ButtonComesUp()) << server->Output();
  EXPECT_TRUE(server->Running()) << server->Output();
}

// The Config folder on a tmpfs with no room for the new file: every save fails, the file the
// daemon read stays as it was, no half-written file is left beside it, and the board works.
TEST_F(Fault, DiskFullOnSaveKeepsTheOldFile) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "a private tmpfs needs root";
  const std::string folder = tree.Home() + "/Config";
  const std::string old = ReadAll(tree.ConfigPath());
  // Room for the file and a few pages more, then filled up.
  ASSERT_EQ(0, mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k")) << strerror(errno);
  {
    std::ofstream(tree.ConfigPath(), std::ios::binary) << old;
    std::ofstream filler(folder + "/filler", std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) filler.flush();
  }
  ASSERT_EQ(old, ReadAll(tree.ConfigPath()));
  UdpPeer app(kWhiteboardPort);
  Start();
  EXPECT_TRUE(PlugAndPress()) << server->Output();
  EXPECT_NE(std::string::npos, server->WaitFor("cannot save the configuration file", 10000))
      << server->Output();
  EXPECT_EQ(old, ReadAll(tree.ConfigPath()));
  int files = 0;
  for (const char* name : {"config.xml", "filler"}) files += access((folder + "/" + name).c_str(), F_OK) == 0;
  EXPECT_EQ(2, files);
  EXPECT_TRUE(server->Running()) << server->Output();
  server.reset();
  umount2(folder.c_str(), MNT_DETACH);
}

TEST_F(Fault, XServerDeathEndsWithOneLineAndNoButtonStaysDown) {
  Start();
  ASSERT_TRUE(PlugAndPress()) << server->Output();
  // The session's next X server, started first so that it does not take over the display number.
  std::unique_ptr<Xvfb> next(new Xvfb());
  ASSERT_TRUE(next->Ok());
  const size_t mark = server->Output().size();
  x.reset();  // the X server goes with button 1 held
  const int rc = server->Wait(20000);
  EXPECT_NE(-1, rc) << "still running: " << server->Output();
  EXPECT_NE(0, rc);
  const std::string tail = server->Output().substr(mark);
  int lines = 0;
  for (char c : tail) lines += c == '\n';
  EXPECT_EQ(1, lines) << "rc " << rc << ":\n" << tail;
  EXPECT_NE(std::string::npos, tail.find("lost the connection to the X display")) << tail;

  // The session starts a new X server and the daemon again; the board is still touching.
  server.reset();
  board.reset();
  x = std::move(next);
  UdpPeer app(kWhiteboardPort);
  Start();
  ASSERT_TRUE(board->Plug("hid"));
  ASSERT_TRUE(app.WaitFor(kConnect, 15000)) << server->Output();
  EXPECT_FALSE(QueryPointer(x->Display()).mask & Button1Mask);
  EXPECT_TRUE(server->Running()) << server->Output();
}

}  // namespace
