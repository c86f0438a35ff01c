/*
 * Answers board-server's one-shot command line and holds the texts that --help prints.
 * HandleArguments looks the single argument up in kOptions and runs the function stored in the
 * matching row, whose return value becomes the exit status. --list-boards and --udev-rules each
 * load a fresh catalogue through LoadCatalog, so results go to `out` while catalogue problems go
 * to `err`. The two tables are constant, and the functions share no other state.
 */
#include "Usage.h"

#include <cstring>
#include <string>

#include "BoardCatalog.h"
#include "BuiltinCatalog.h"
#include "StyleTable.h"
#include "UdevRule.h"

#ifndef BOARD_VERSION
#define BOARD_VERSION "unknown"
#endif
#ifndef BOARD_INSTALL_DIR
// Must stay a string literal, as the table below joins it to the help text at compile time.
#define BOARD_INSTALL_DIR "/usr/share/BoardDriver/ETP"
#endif
#ifndef BOARD_WHITEBOARD_RUN
#define BOARD_WHITEBOARD_RUN "/usr/share/Tavix_Software/run"
#endif

namespace usage {
namespace {

const EnvironmentRow kEnvironment[] = {
    {"DISPLAY", "the X display whose pointer the board moves; board-server does not start without it"},
    {"XAUTHORITY", "the X authority file (read by the X library)"},
    {"LC_ALL", "the language of messages (the first of LC_ALL, LC_MESSAGES, LANG that is set)"},
    {"LC_MESSAGES", "the language of messages, unless LC_ALL is set"},
    {"LANG", "the language of messages, unless LC_ALL or LC_MESSAGES is set"},
    {"BOARD_DRIVER_HOME",
     "the install folder, working directory and home of Config/config.xml (default " BOARD_INSTALL_DIR ")"},
    {"BOARD_WHITEBOARD_RUN",
     "the whiteboard application's start file (default " BOARD_WHITEBOARD_RUN ")"},
    {"BOARD_DRIVER_BOARDS",
     "extra board catalogue files or folders, colon-separated, read after the shipped catalogue and "
     "the administrator's folder"},
    {"BOARD_SIM_SOCKET",
     "the Unix socket of board-sim: when set, device events and board I/O come from the simulator "
     "only (no udev, hidraw or serial devices), and the first log line says so"},
};

// N is deduced from the array's type, so passing a plain pointer fails to compile instead of
// giving a wrong count.
template <typename T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}

// Declared ahead because kOptions needs these addresses while PrintHelp itself reads kOptions.
int PrintHelp(FILE* out, FILE* err);
int PrintVersion(FILE* out, FILE* err);
int ListBoards(FILE* out, FILE* err);
int PrintUdevRules(FILE* out, FILE* err);

// A row added here is both listed by --help and accepted by HandleArguments.
const OptionRow kOptions[] = {
    {"--help", "print this help and exit", PrintHelp},
    {"--version", "print the version and exit", PrintVersion},
    {"--list-boards",
     "print the boards in effect (ids, kind, style code and name, the file each comes from) and exit",
     ListBoards},
    {"--udev-rules",
     "print udev rules giving the desktop user access to the boards in effect, and exit",
     PrintUdevRules},
};

int PrintHelp(FILE* out, FILE*) {
  fprintf(out,
          "Usage: board-server [OPTION]\n"
          "The board daemon: finds a supported board, reads it and moves the X pointer.\n"
          "Without an option it runs until it is ended (one instance per machine).\n\nOptions:\n");
  // Names are padded to 15 characters: "--list-boards" has 13 and gets two more spaces. A name
  // longer than 15 would push its help text out of line.
  for (const OptionRow& row : kOptions) fprintf(out, "  %-15s %s\n", row.name, row.help);
  fprintf(out, "\nEnvironment:\n");
  for (const EnvironmentRow& row : kEnvironment) fprintf(out, "  %s\n      %s\n", row.name, row.help);
  fprintf(out, "\nBoard catalogue: built in, then %s/*.xml, then BOARD_DRIVER_BOARDS.\n",
          AdminCatalogFolder());
  return 0;
}

int PrintVersion(FILE* out, FILE*) {
  fprintf(out, "board-server %s\n", BOARD_VERSION);
  return 0;
}

// The catalogue in effect; its problems go to `err`, one line each.
CBoardCatalog LoadCatalog(FILE* err) {
  // The lambda copies the `err` pointer, not a reference to this parameter, so it stays usable in
  // the returned catalogue as long as the stream is open.
  CBoardCatalog catalog([err](const std::string& line) { fprintf(err, "board-server: %s\n", line.c_str()); });
  catalog.LoadStandard();
  return catalog;
}

std::string StyleLabel(int code) {
  // Both ends of the range count as provisional, and the test comes before the name lookup, so it
  // wins over a name for the same code.
  if (code >= styles::kProvisionalFirst && code <= styles::kProvisionalLast)
    return "provisional";
  const char* name = styles::StyleCodeName(code);
  return name ? name : "none";
}

std::string KindLabel(const BoardEntry& entry) {
  const DeviceRecord& r = entry.record;
  std::string text = ConnectionKindName(r.m_nKind);
  // Only this kind carries its speed: a rate of 115200 appends "@115200".
  if (r.m_nKind == kConnCp210x) text += "@" + std::to_string(r.m_nBaudRate);
  return text;
}

int ListBoards(FILE* out, FILE* err) {
  CBoardCatalog catalog = LoadCatalog(err);
  fprintf(out, "%-9s  %-12s  %-5s  %-11s  %-10s  %s\n", "BOARD", "KIND", "STYLE", "STYLE NAME",
          "FROM", "NAME");
  for (const BoardEntry& entry : catalog.Entries()) {
    // A disabled entry shows dashes for its style and ends with its source; its record is not
    // read.
    if (entry.disabled) {
      fprintf(out, "%-9s  %-12s  %-5s  %-11s  %s\n", entry.Ids().c_str(), "disabled", "-", "-",
              entry.source.c_str());
      continue;
    }
    // A copy, so that the notes added below leave the catalogue entry unchanged.
    std::string name = entry.name;
    if (entry.record.m_nKind == kConnCamera)
      name += (name.empty() ? "" : " ") + std::string("[camera \"") + entry.record.m_strCameraProduct + "\"]";
    if (entry.record.m_bHasRange) {
      // %g gives at most 13 characters for a finite double (as in -1.23457e+308), so four numbers
      // with the fixed text need 63 plus the terminator.
      char range[96];
      snprintf(range, sizeof range, "[range %g %g %g %g]", entry.record.m_Range[0], entry.record.m_Range[1],
               entry.record.m_Range[2], entry.record.m_Range[3]);
      name += (name.empty() ? "" : " ") + std::string(range);
    }
    fprintf(out, "%-9s  %-12s  %-5d  %-11s  %-10s  %s\n", entry.Ids().c_str(),
            KindLabel(entry).c_str(), entry.record.m_nStyle, StyleLabel(entry.record.m_nStyle).c_str(),
            entry.source.c_str(), name.c_str());
  }
  return 0;
}

int PrintUdevRules(FILE* out, FILE* err) {
  CBoardCatalog catalog = LoadCatalog(err);
  // Only the rules reach `out`, so it can be redirected straight into a rules file.
  fputs(UdevRules(catalog.Entries()).c_str(), out);
  return 0;
}

}  // namespace

// The table is static: the pointer stays valid for the whole run and must not be freed.
const OptionRow* Options(int* count) {
  *count = CountOf(kOptions);
  return kOptions;
}

const EnvironmentRow* Environment(int* count) {
  *count = CountOf(kEnvironment);
  return kEnvironment;
}

int HandleArguments(int argc, char** argv, FILE* out, FILE* err) {
  if (argc < 2) return -1;
  if (argc == 2) {
    // The whole name must match. A match returns at once, so getting past the loop with one
    // argument means the option is unknown.
    for (const OptionRow& option : kOptions)
      if (strcmp(argv[1], option.name) == 0) return option.run(out, err);
  }
  if (argc == 2)
    fprintf(err, "board-server: unknown option \"%s\"\n", argv[1]);
  else
    fprintf(err, "board-server: takes at most one option\n");
  fprintf(err, "Try \"board-server --help\".\n");
  // Usage errors end with 2, distinct from -1, which starts the daemon. "--help --version" makes
  // argc 3, so neither option runs.
  return 2;
}

}  // namespace usage
