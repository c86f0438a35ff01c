// The board catalogue: which USB boards board-server takes, as data. Sources are read in order
// and later ones win: the catalogue shipped inside the program, the administrator's files
// (*.xml in /etc/BoardDriver/boards.d, in name order), then the files and folders named in
// BOARD_DRIVER_BOARDS (colon-separated). An entry with the ids of an earlier one replaces it in
// place. Broken entries and unusable files are skipped with one log line each; the rest stays.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "BoardEntry.h"

class CBoardCatalog {
 public:
  // Larger files are refused unread: a catalogue is a few lines.
  static constexpr size_t kMaxFileBytes = 1024 * 1024;

  // Receives one line per problem or override, without a line end.
  using LogSink = std::function<void(const std::string&)>;
  // Without a sink, lines go to the daemon's log.
  explicit CBoardCatalog(LogSink log = nullptr);

  // The shipped catalogue, the administrator's folder and BOARD_DRIVER_BOARDS, in this order.
  void LoadStandard();

  // One catalogue document; `source` names it in messages and listings. False (with a log line)
  // when it is not a catalogue at all.
  bool LoadText(const std::string& text, const std::string& source);
  // A catalogue file; false (with a log line) when it cannot be read or is not a catalogue.
  bool LoadFile(const std::string& path);
  // The *.xml files of a folder, in name order. A missing folder is quietly empty when
  // `quietIfMissing`, otherwise logged.
  void LoadFolder(const std::string& path, bool quietIfMissing);
  // Colon-separated files and folders, as in BOARD_DRIVER_BOARDS.
  void LoadList(const std::string& list);

  // Every entry in effect, in order, including those switched off.
  const std::vector<BoardEntry>& Entries() const { return m_Entries; }
  // The boards to take: the entries not switched off, in order.
  std::vector<DeviceRecord> SupportedDevices() const;

 private:
  void Log(const std::string& line) const;
  void Merge(const BoardEntry& entry);

  LogSink m_Log;
  std::vector<BoardEntry> m_Entries;
};

// Where the administrator's catalogue files live ("/etc/BoardDriver/boards.d").
const char* AdminCatalogFolder();

// Makes the relative paths in BOARD_DRIVER_BOARDS absolute against the current folder. The daemon
// calls it first thing, before it changes to its install folder and before any thread runs, so
// that a relative path means the folder it was started in, for the daemon as for --list-boards.
void AnchorBoardListToCurrentFolder();
