// board-ctl: what the running board-server knows, for the person who supports a room. Needs no
// display; talks to the daemon over the control channel's read-only "Status" topic.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ConfigXML.h"
#include "InstallPaths.h"
#include "StatusClient.h"
#include "StatusPrinter.h"

namespace {

// Exit codes.
enum { kOk = 0, kNotRunning = 1, kNoBoard = 2, kUsage = 64 };

// Set by the signal handler and polled by the loop in Events; volatile sig_atomic_t is the type a
// handler may portably write.
volatile sig_atomic_t g_bStop = 0;
void OnStop(int) { g_bStop = 1; }

struct Options {
  bool json = false;
  std::string command;
};

void Usage(FILE* out) {
  fputs("Usage: board-ctl [--json] status|boards|events\n"
        "  status   the daemon, the board in use, its calibration, pointer output, monitor, link\n"
        "  boards   the board catalogue, as board-server --list-boards prints it\n"
        "  events   one line per report the daemon handles, until Ctrl-C\n"
        "Exit status: 0 done, 1 board-server is not running, 2 no board is connected.\n",
        out);
}

// The port comes from the installed configuration; 4869 stands when the file cannot be opened, and
// is also passed as the fallback for the lookup.
int ControlPort() {
  int port = 4869;
  CConfigXML config;
  if (config.Open((paths::InstallDir() + "/" + paths::ConfigFile()).c_str()))
    config.GetInt("Global", "port", "num", port, 4869);
  return port;
}

// The common ending for a failed connection or request. With --json the answer goes to stdout as
// an object, so a script still gets something to parse; otherwise the message goes to stderr and
// stdout stays empty.
int NotRunning(const Options& o) {
  if (o.json)
    printf("{\"daemon\":{\"running\":false}}\n");
  else
    fprintf(stderr, "board-ctl: board-server is not running (nothing answers on 127.0.0.1:%d)\n",
            ControlPort());
  return kNotRunning;
}

bool Open(CStatusClient& client) { return client.Connect(ControlPort(), "Status") == CStatusClient::Result::Ok; }

// The first "board.connected" pair decides; a reply without one counts as no board.
bool BoardConnected(const printer::Pairs& pairs) {
  for (const auto& p : pairs)
    if (p.first == "board.connected") return p.second == "yes";
  return false;
}

int Status(const Options& o) {
  CStatusClient client;
  std::string text;
  if (!Open(client) || client.Request("status", text) != CStatusClient::Result::Ok) return NotRunning(o);
  const printer::Pairs pairs = printer::ParseLines(text);
  fputs((o.json ? printer::Json(pairs, true) + "\n" : printer::Text(pairs)).c_str(), stdout);
  // The report is printed either way; the exit code alone tells a script whether a board is there.
  return BoardConnected(pairs) ? kOk : kNoBoard;
}

int Boards(const Options& o) {
  CStatusClient client;
  std::string text;
  if (!Open(client) || client.Request("boards", text) != CStatusClient::Result::Ok) return NotRunning(o);
  if (!o.json) {
    fputs(text.c_str(), stdout);
    return kOk;
  }
  std::string out = "{\"catalogue\": [";
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts. For "A\nB" the second round ends at the text's
    // size, start moves past it and the loop stops; an empty text gives an empty array.
    if (end == std::string::npos) end = text.size();
    out += std::string(first ? "\n  " : ",\n  ") + printer::Quote(text.substr(start, end - start));
    first = false;
    start = end + 1;
  }
  printf("%s\n]}\n", out.c_str());
  return kOk;
}

int Events(const Options& o) {
  CStatusClient client;
  std::string text;
  if (!Open(client) || client.Request("status", text) != CStatusClient::Result::Ok) return NotRunning(o);
  // Checked before subscribing, so that the command ends with its own exit code instead of waiting
  // for reports.
  if (!BoardConnected(printer::ParseLines(text))) {
    fprintf(stderr, "board-ctl: no board is connected\n");
    return kNoBoard;
  }
  if (client.StartAdvise("events") != CStatusClient::Result::Ok) return NotRunning(o);
  // Goes to stderr, which keeps stdout to report lines only.
  if (!o.json) fprintf(stderr, "board-ctl: showing reports until Ctrl-C\n");
  while (!g_bStop) {
    std::string line;
    // Short waits, so that Ctrl-C ends the loop at once even where a signal restarts poll.
    const CStatusClient::Result r = client.ReadAdvise(line, 200);
    // Nothing came within 200 ms, which is no error: go round and look at g_bStop again.
    if (r == CStatusClient::Result::NoAnswer) continue;
    if (r != CStatusClient::Result::Ok) {
      // A read that fails while the user is stopping the program is a normal end, not a lost
      // server.
      if (g_bStop) break;
      fprintf(stderr, "board-ctl: board-server went away\n");
      return kNotRunning;
    }
    if (o.json)
      printf("%s\n", printer::Json(printer::ParseWords(line), false).c_str());
    else
      printf("%s\n", line.c_str());
    // Output to a pipe or file is block-buffered; without the flush, reports would reach the
    // reader late and in bursts.
    fflush(stdout);
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--json") {
      o.json = true;
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      // Arguments are handled from left to right, so help ends the program before any later
      // argument is looked at.
      return kOk;
    } else if (o.command.empty() && a[0] != '-') {
      // Only the first plain word is the command; a second one, as in "status boards", falls
      // through to the usage error. --json may stand on either side of it.
      o.command = a;
    } else {
      Usage(stderr);
      return kUsage;
    }
  }
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Writing to a closed pipe then returns an error instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  if (o.command == "status") return Status(o);
  if (o.command == "boards") return Boards(o);
  if (o.command == "events") return Events(o);
  Usage(stderr);
  return kUsage;
}
