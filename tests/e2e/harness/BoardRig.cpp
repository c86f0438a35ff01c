/*
 * Builds the processes around one end-to-end test and turns their output into success or a text
 * saying what failed. The constructor prepares the display, the configuration, the sockets and the
 * pointer logs but launches neither program, so a test checks Ok() first and then calls Start.
 * Start launches board-sim, then board-server, and hands over to Plug, which writes script lines
 * to board-sim and follows the answers as datagrams on the whiteboard socket. Waiting is mostly
 * done by polling with a time limit, and failed steps attach Diagnostics().
 */
#include "BoardRig.h"

#include <X11/X.h>
#include <sys/wait.h>

#include <cstdio>

#include "UinputRecord.h"

namespace {
constexpr int kWhiteboardPort = 10000;
constexpr int kLinkPort = 9999;
constexpr int kStartMs = 30000;
// The IR frame's start-up handshake retries for a while before the link hears of it.
constexpr int kArrivalMs = 30000;

std::string Tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

}  // namespace

BoardRig::BoardRig(RigOptions options)
    : m_Options(options), m_X(rig::kWidth, rig::kHeight), m_Whiteboard(kWhiteboardPort), m_Port(FreeTcpPort()) {
  // Written before any server starts; StartServerOnly later looks for this same number in the
  // server's output.
  m_Tree.Set("Global", "port", "num", std::to_string(m_Port));
  for (const char* dir : {"Res", "LANG"}) {
    const std::string from = std::string(BOARD_STAGE_DIR) + "/" + dir;
    if (symlink(from.c_str(), (m_Tree.Home() + "/" + dir).c_str()) != 0) perror("symlink");
  }
  m_Socket = m_Tree.Home() + "/board.sock";
  // The result is kept because Problem() reports it later. If Xvfb did not start, the && skips the
  // 10 s of polling.
  m_bDisplayAnswers = m_X.Ok() && WaitUntil([&] { return QueryPointer(Display()).ok; }, 10000);
  if (!m_Options.watchPointer || !m_bDisplayAnswers) return;
  if (m_Options.uinput) {
    // Over uinput the board's events come from the record file, while a second log watches the X
    // server, where any event counts as a problem (see UinputProblems).
    m_pPointer = PointerLog::FromUinputRecord(UinputRecordPath());
    m_pXPointer.reset(new PointerLog(Display()));
  } else {
    m_pPointer.reset(new PointerLog(Display()));
  }
}

bool BoardRig::Ok() const { return Problem().empty(); }

std::string BoardRig::Problem() const {
  // The display is checked first: when it is dead the constructor creates no pointer log, and the
  // later check would blame the log instead.
  if (!m_bDisplayAnswers) return "the X server " + Display() + " does not answer";
  if (!m_Whiteboard.Ok()) return "UDP port 10000 is taken";
  if (m_Port <= 0) return "no free TCP port";
  if (m_Options.watchPointer && (!m_pPointer || !m_pPointer->Ok())) return "the pointer log did not start";
  if (m_pXPointer && !m_pXPointer->Ok()) return "the X pointer log did not start";
  return "";
}

std::map<std::string, std::string> BoardRig::ServerEnv() const {
  auto env = m_Tree.Env();
  env["DISPLAY"] = Display();
  env["BOARD_SIM_SOCKET"] = m_Socket;
  if (m_Options.uinput) {
    env["BOARD_OUTPUT"] = "uinput";
    env["BOARD_UINPUT_TWIN"] = UinputRecordPath();
  }
  // Applied last, so a variable set by the test replaces the rig's own value.
  for (const auto& v : m_ServerEnv) env[v.first] = v.second;
  return env;
}

bool BoardRig::StartServer() {
  if (!m_pSim) {
    m_pSim = std::make_unique<ChildProcess>(std::vector<std::string>{BOARD_SIM_BIN, m_Socket});
    if (m_pSim->WaitFor("ready", kStartMs) == std::string::npos) return false;
  }
  // board-sim outlives server restarts and its output accumulates, so the figure is taken before
  // the launch and must rise. "disconnected" contains "connected"; subtracting keeps a lost
  // connection from passing for a new one.
  const int connections = m_pSim->Count("connected") - m_pSim->Count("disconnected");
  return StartServerOnly() && WaitUntil([&] { return m_pSim->Count("connected") - m_pSim->Count("disconnected") > connections; },
                   kStartMs);
}

bool BoardRig::StartServerOnly() {
  // Call StopServer before starting again: the new ChildProcess is constructed before the
  // assignment destroys the old one, and both are given the same control port.
  m_pServer = std::make_unique<ChildProcess>(std::vector<std::string>{BOARD_SERVER_BIN}, ServerEnv());
  if (m_pServer->WaitFor("port " + std::to_string(m_Port), kStartMs) != std::string::npos) return true;
  fprintf(stderr, "board-server did not come up on display %s (the display %s)\n", Display().c_str(),
          QueryPointer(Display()).ok ? "answers" : "does not answer");
  return false;
}

void BoardRig::StopServer() {
  // The object is kept after the stop, so HasServer() stays true and Diagnostics can still quote
  // its output.
  if (m_pServer) m_pServer->Stop(10000);
}

std::string BoardRig::Start(const rig::BoardFamily& family) {
  if (!family.catalogue.empty())
    SetServerEnv("BOARD_DRIVER_BOARDS", std::string(BOARD_SOURCE_DIR) + "/tests/e2e/data/" + family.catalogue);
  if (!StartServer()) return "board-server did not start\n" + Diagnostics();
  return Plug(family);
}

std::string BoardRig::Plug(const rig::BoardFamily& family) {
  if (!Send(family.setup) || !Send("plug " + family.plug)) return "board-sim does not listen";
  const std::string connect = "#Zyn@Connect@" + family.LinkName();
  if (!m_Whiteboard.WaitFor(connect, kArrivalMs)) return "no " + connect + "\n" + Diagnostics();
  // The very next datagram has to be the start message; anything else fails the plug, even if the
  // start message follows it.
  const std::string next = m_Whiteboard.Receive(5000);
  if (next != "#Zyn@IsStart") return "after " + connect + ": [" + next + "]\n" + Diagnostics();
  // Some boards need more than the link messages: the LT family's settle lights probe spots until
  // the pointer follows.
  return family.settle ? family.settle(*this) : std::string();
}

bool BoardRig::Unplug(const rig::BoardFamily& family, int timeoutMs) {
  return Send("unplug") && m_Whiteboard.WaitFor("#Zyn@DisConnect@" + family.LinkName(), timeoutMs);
}

bool BoardRig::WaitLinkClosed(int timeoutMs) {
  return WaitUntil([] { return UdpPortFree(kLinkPort); }, timeoutMs);
}

// False as long as StartServer has not created board-sim, which includes a rig that used only
// StartServerOnly.
bool BoardRig::Send(const std::string& simLine) { return m_pSim && m_pSim->SendLine(simLine); }

bool BoardRig::Send(const std::vector<std::string>& simLines) {
  // Stops at the first line that fails, with the earlier ones already sent. An empty list
  // succeeds, so a family without set-up lines can still be plugged.
  for (const std::string& line : simLines)
    if (!Send(line)) return false;
  return true;
}

PointerState BoardRig::PointerNow() {
  return m_Options.uinput ? ReadUinputRecord(m_pPointer->Output()).state : QueryPointer(Display());
}

bool BoardRig::Button1ComesUp(int timeoutMs) {
  return WaitUntil(
      [&] {
        const PointerState s = PointerNow();
        // A failed reading counts as "not up yet", never as a release.
        return s.ok && !(s.mask & Button1Mask);
      },
      timeoutMs);
}

std::string BoardRig::OnDisplay(const std::string& command, int timeoutS) {
  // The command is wrapped in single quotes for sh, so it must not contain one itself.
  const std::string line = "DISPLAY=" + Display() + " timeout " + std::to_string(timeoutS) + " sh -c '" +
                           command + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    // timeout exits with 124 when it had to end the command. Output read until then is still
    // returned; other failing exit codes are not reported.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 124)
      fprintf(stderr, "timed out after %d s: %s\n", timeoutS, command.c_str());
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void BoardRig::Keys(const std::string& window, const std::string& keys) {
  // Typed keys go to the window that holds the input focus. `windowfocus --sync` waits without end
  // for a focus that does not come (a window mapped but not yet taking it on a loaded machine), so
  // the focus is asked for and looked at until it holds, and the keys are typed after.
  const bool focused = WaitUntil([&] {
    OnDisplay("xdotool windowfocus " + window, 10);
    // Compared as text, so the window id must be spelled as getwindowfocus prints it. WaitUntil
    // counts only its own sleeps, so slow xdotool calls stretch the wait beyond kStartMs.
    return OnDisplay("xdotool getwindowfocus", 10) == window;
  }, kStartMs);
  if (!focused) fprintf(stderr, "window %s never took the input focus; typing anyway\n", window.c_str());
  OnDisplay("xdotool key --delay 150 " + keys);
}

std::string BoardRig::UinputProblems() {
  if (!m_Options.uinput || !m_pXPointer || !m_pPointer) return "";
  if (!m_pXPointer->Events().empty()) return "XTest moved the pointer too:\n" + m_pXPointer->Describe();
  const UinputRecord record = ReadUinputRecord(m_pPointer->Output());
  if (!record.problems.empty()) return record.problems.front();
  if (record.openFrameEvents != 0) return "a frame without SYN_REPORT";
  return "";
}

std::string BoardRig::Diagnostics(size_t from) {
  std::string text;
  if (m_pPointer) text += "pointer events:\n" + m_pPointer->Describe(from);
  // The datagrams and program tails are not limited by `from`.
  text += "link datagrams:";
  for (const std::string& d : m_Whiteboard.Seen()) text += " [" + d + "]";
  if (m_pSim) text += "\nboard-sim (tail):\n" + Tail(m_pSim->Output());
  if (m_pServer) text += "\nserver output (tail):\n" + Tail(m_pServer->Output());
  return text;
}
