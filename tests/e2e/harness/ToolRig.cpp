/*
 * Drives a simulated board and a tool's windows on top of BoardRig. Board actions leave as text
 * lines through Send, while window questions run xdotool through OnDisplay and parse its output.
 * The process id of a program from StartTool is what ties the two window searches to that tool.
 */
#include "ToolRig.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "EtpdReport.h"
#include "XPointer.h"

namespace {
constexpr int kStartMs = 30000;

}  // namespace

bool ToolRig::PlugBoard(const std::string& id) {
  Send("plug hid " + id);
  // Each of the two waits has its own kStartMs, so a plug that fails late can take about 60
  // seconds.
  if (!Whiteboard().WaitFor("#Zyn@Connect@StyleETPD", kStartMs)) return false;
  return WaitUntil([&] { return Tree().Get("Global", "CurrentRun", "TYPE") == "ZynBoardWorkETPD"; },
                   kStartMs);
}

std::string ToolRig::Report(int status, int rawX, int rawY) {
  return etpd::SimLine(etpd::Report(etpd::kPen1, static_cast<uint8_t>(status), rawX, rawY));
}

void ToolRig::Touch(int rawX, int rawY, int reports) {
  const std::string down = Report(0x81, rawX, rawY);
  for (int i = 0; i < reports; ++i) Send(down);
  Send(Report(0x83, rawX, rawY));
}

std::unique_ptr<ChildProcess> ToolRig::StartTool(const std::string& program, const std::string& lang) {
  auto env = Tree().Env();
  env["DISPLAY"] = Display();
  env["LANG"] = lang;
  // LC_ALL outranks LANG and the other LC_ variables, whatever the inherited environment holds.
  env["LC_ALL"] = lang;
  env["LANGUAGE"] = "";
  return std::make_unique<ChildProcess>(std::vector<std::string>{program}, env);
}

std::vector<std::string> ToolRig::VisibleWindows(pid_t pid) {
  std::vector<std::string> ids;
  const std::string out = OnDisplay("xdotool search --onlyvisible --pid " + std::to_string(pid));
  size_t start = 0;
  while (start < out.size()) {
    // Blank lines are skipped and a last line without a line end still counts.
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (end > start) ids.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

std::string ToolRig::WaitForWindows(pid_t pid, size_t count, int timeoutMs) {
  std::vector<std::string> ids;
  // The condition keeps its latest search in ids, so the list that met the count is the one used
  // below; count must be at least 1 for back() to have an element.
  if (!WaitUntil([&] { return (ids = VisibleWindows(pid)).size() >= count; }, timeoutMs)) return "";
  return ids.back();
}

std::string ToolRig::WindowName(const std::string& window) {
  return OnDisplay("xdotool getwindowname " + window);
}

void ToolRig::KeepShot(const std::string& name) {
  const char* dir = getenv("E2E_SHOT_DIR");
  if (dir && *dir) OnDisplay(std::string(XSHOT_BIN) + " " + dir + "/" + name + ".png");
}
