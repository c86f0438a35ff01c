#include "ToolRig.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "XPointer.h"

namespace {
constexpr int kWhiteboardPort = 10000;
constexpr int kStartMs = 30000;

std::string Hex(int byte) {
  char text[4];
  snprintf(text, sizeof text, "%02X", byte & 0xFF);
  return text;
}
}  // namespace

ToolRig::ToolRig() : m_Whiteboard(kWhiteboardPort), m_Port(FreeTcpPort()) {
  m_Tree.Set("Global", "port", "num", std::to_string(m_Port));
  for (const char* dir : {"Res", "LANG"}) {
    const std::string from = std::string(BOARD_STAGE_DIR) + "/" + dir;
    if (symlink(from.c_str(), (m_Tree.Home() + "/" + dir).c_str()) != 0) perror("symlink");
  }
  m_Socket = m_Tree.Home() + "/board.sock";
  m_bDisplayAnswers = m_X.Ok() && WaitUntil([&] { return QueryPointer(Display()).ok; }, 10000);
}

bool ToolRig::Ok() const { return m_bDisplayAnswers && m_Whiteboard.Ok() && m_Port > 0; }

bool ToolRig::StartServer() {
  if (!m_pSim) {
    m_pSim = std::make_unique<ChildProcess>(std::vector<std::string>{BOARD_SIM_BIN, m_Socket});
    if (m_pSim->WaitFor("ready", kStartMs) == std::string::npos) return false;
  }
  auto env = m_Tree.Env();
  env["DISPLAY"] = Display();
  env["BOARD_SIM_SOCKET"] = m_Socket;
  for (const auto& v : m_ServerEnv) env[v.first] = v.second;
  const int connections = m_pSim->Count("connected") - m_pSim->Count("disconnected");
  m_pServer = std::make_unique<ChildProcess>(std::vector<std::string>{BOARD_SERVER_BIN}, env);
  if (m_pServer->WaitFor("port " + std::to_string(m_Port), kStartMs) == std::string::npos) {
    fprintf(stderr, "board-server did not come up on display %s (the display %s)\n", Display().c_str(),
            QueryPointer(Display()).ok ? "answers" : "does not answer");
    return false;
  }
  return WaitUntil([&] { return m_pSim->Count("connected") - m_pSim->Count("disconnected") > connections; },
                   kStartMs);
}

void ToolRig::StopServer() {
  if (m_pServer) m_pServer->Stop(10000);
}

bool ToolRig::PlugBoard(const std::string& id) {
  Send("plug hid " + id);
  if (!m_Whiteboard.WaitFor("#Zyn@Connect@StyleETPD", kStartMs)) return false;
  return WaitUntil([&] { return m_Tree.Get("Global", "CurrentRun", "TYPE") == "ZynBoardWorkETPD"; },
                   kStartMs);
}

std::string ToolRig::Report(int status, int rawX, int rawY) {
  const int vx = 16384 - rawX, vy = 16384 - rawY;
  const int bytes[7] = {0xEE, 0x00, status, (vx >> 7) & 0x7F, vx & 0x7F, (vy >> 7) & 0x7F, vy & 0x7F};
  std::string line = "report";
  int check = 0;
  for (int b : bytes) {
    line += " " + Hex(b);
    check ^= b;
  }
  return line + " " + Hex(check);
}

void ToolRig::Send(const std::string& simLine) {
  if (m_pSim) m_pSim->SendLine(simLine);
}

void ToolRig::Touch(int rawX, int rawY, int reports) {
  const std::string down = Report(0x81, rawX, rawY);
  for (int i = 0; i < reports; ++i) Send(down);
  Send(Report(0x83, rawX, rawY));
}

std::unique_ptr<ChildProcess> ToolRig::StartTool(const std::string& program, const std::string& lang) {
  auto env = m_Tree.Env();
  env["DISPLAY"] = Display();
  env["LANG"] = lang;
  env["LC_ALL"] = lang;
  env["LANGUAGE"] = "";
  return std::make_unique<ChildProcess>(std::vector<std::string>{program}, env);
}

std::string ToolRig::OnDisplay(const std::string& command, int timeoutS) {
  const std::string line = "DISPLAY=" + Display() + " timeout " + std::to_string(timeoutS) + " sh -c '" +
                           command + "' 2>/dev/null";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::vector<std::string> ToolRig::VisibleWindows(pid_t pid) {
  std::vector<std::string> ids;
  const std::string out = OnDisplay("xdotool search --onlyvisible --pid " + std::to_string(pid));
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (end > start) ids.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

std::string ToolRig::WaitForWindows(pid_t pid, size_t count, int timeoutMs) {
  std::vector<std::string> ids;
  if (!WaitUntil([&] { return (ids = VisibleWindows(pid)).size() >= count; }, timeoutMs)) return "";
  return ids.back();
}

void ToolRig::Keys(const std::string& window, const std::string& keys) {
  OnDisplay("xdotool windowfocus --sync " + window + " key --delay 150 " + keys);
}

std::string ToolRig::WindowName(const std::string& window) {
  return OnDisplay("xdotool getwindowname " + window);
}

void ToolRig::KeepShot(const std::string& name) {
  const char* dir = getenv("E2E_SHOT_DIR");
  if (dir && *dir) OnDisplay(std::string(XSHOT_BIN) + " " + dir + "/" + name + ".png");
}
