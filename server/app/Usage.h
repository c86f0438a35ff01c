// board-server's command line: the options that print something and end at once (no display, no
// board, no running daemon needed), and the one table of options and environment variables that
// --help prints.
#pragma once

#include <cstdio>
#include <string>

namespace usage {

struct OptionRow {
  const char* name;  // "--list-boards"
  const char* help;  // one line
  int (*run)(FILE* out, FILE* err);  // prints, returns the exit status
};

struct EnvironmentRow {
  const char* name;  // "BOARD_SIM_SOCKET"
  const char* help;  // one line
};

// Every option and every environment variable board-server reads, in the order --help lists them.
const OptionRow* Options(int* count);
const EnvironmentRow* Environment(int* count);

// Runs an option that prints and ends: its exit status. -1 when there are no arguments and the
// daemon should start. Output goes to `out`, problems and usage errors to `err`.
int HandleArguments(int argc, char** argv, FILE* out, FILE* err);

// The release, as --version prints it after the program's name.
const char* Version();
// What --list-boards prints, with the catalogue's problems after it.
std::string BoardList();

}  // namespace usage
