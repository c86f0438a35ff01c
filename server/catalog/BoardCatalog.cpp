/*
 * Builds the list of boards from XML sources and keeps one entry per pair of USB ids in m_Entries.
 * Lists break down into folders and files, files into text, and LoadText hands each <board>
 * element to ParseBoardEntry and the good ones to Merge. Between sources the later entry wins,
 * while inside one source the first does. Problems go to Log and loading carries on with the next
 * entry or file. Switched-off entries stay in the list and are left out only by SupportedDevices.
 */
#include "BoardCatalog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "BuiltinCatalog.h"
#include "Log.h"

#ifndef BOARD_CATALOG_ADMIN_DIR
// A build may define this macro itself to read the administrator's files from another folder.
#define BOARD_CATALOG_ADMIN_DIR "/etc/BoardDriver/boards.d"
#endif

namespace {

const char* const kEnvName = "BOARD_DRIVER_BOARDS";

bool EndsWith(const std::string& text, const char* suffix) {
  // The length is compared first because size() - n would wrap around for a text shorter than the
  // suffix.
  const size_t n = strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Reads a regular file of at most `limit` bytes. Opening without blocking keeps a FIFO named by
// mistake from hanging the start-up; false with the reason in *error.
bool ReadSmallFile(const std::string& path, size_t limit, std::string* text, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = std::string("cannot be read: ") + strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = false;
  // The open descriptor is examined, not the path, so the file that is checked is the file that is
  // read even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0) {
    *error = std::string("cannot be read: ") + strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *error = "is not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    *error = "is larger than 1 MB; refused";
  } else {
    text->clear();
    char chunk[8192];
    ok = true;
    for (;;) {
      ssize_t n = read(fd, chunk, sizeof chunk);
      // A signal may interrupt the read before any data arrives; that is no error, so it is tried
      // again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = std::string("cannot be read: ") + strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      text->append(chunk, static_cast<size_t>(n));
      // The file may grow while it is read.
      if (text->size() > limit) {
        *error = "is larger than 1 MB; refused";
        ok = false;
        break;
      }
    }
  }
  close(fd);
  return ok;
}

std::string EntryLabel(int index, int line) {
  return "entry " + std::to_string(index) + " (line " + std::to_string(line) + ")";
}

}  // namespace

const char* AdminCatalogFolder() { return BOARD_CATALOG_ADMIN_DIR; }

// Rewrites the variable item by item. Absolute paths stay as they are, so a second call changes
// nothing. From /home/u, "a.xml:/b" becomes "/home/u/a.xml:/b".
void AnchorBoardListToCurrentFolder() {
  const char* list = getenv(kEnvName);
  char* cwd = getcwd(nullptr, 0);
  if (!list || !*list || !cwd) {
    free(cwd);
    return;
  }
  const std::string folder = cwd;
  free(cwd);
  std::string anchored, text = list;
  size_t start = 0;
  // The comparison includes size() so that an empty item after a trailing colon is kept: "a:"
  // gives "/home/u/a:".
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    // An empty item must stay empty; with the folder put before it, LoadList would read the whole
    // start folder as a catalogue folder.
    if (!item.empty() && item[0] != '/') item = folder + "/" + item;
    anchored += (start ? ":" : "") + item;
    start = end + 1;
  }
  setenv(kEnvName, anchored.c_str(), 1);
}

CBoardCatalog::CBoardCatalog(LogSink log) : m_Log(std::move(log)) {}

void CBoardCatalog::Log(const std::string& line) const {
  if (m_Log)
    m_Log(line);
  else
    zlog::Message("board catalogue: %s", line.c_str());
}

// The results are ignored on purpose of the order: an unusable source does not keep the later ones
// from loading. The variable is read at this moment, so AnchorBoardListToCurrentFolder has to run
// earlier to have an effect.
void CBoardCatalog::LoadStandard() {
  LoadText(BuiltinCatalogText(), BuiltinCatalogName());
  LoadFolder(AdminCatalogFolder(), true);
  const char* list = getenv(kEnvName);
  if (list && *list) LoadList(list);
}

// True means that the document is a catalogue, even if every entry in it was skipped.
bool CBoardCatalog::LoadText(const std::string& text, const std::string& source) {
  tinyxml2::XMLDocument doc;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    Log(source + ": empty, not a board catalogue; file skipped");
    return false;
  }
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    Log(source + ": not a board catalogue (" + doc.ErrorName() + " at line " +
        std::to_string(doc.ErrorLineNum()) + "); file skipped");
    return false;
  }
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || strcmp(root->Name(), "boards") != 0) {
    Log(source + ": not a board catalogue (the root element is not <boards>); file skipped");
    return false;
  }
  // Local to this call, so it catches repeats within one source and leaves overrides between
  // sources to Merge.
  std::set<std::string> seen;
  int index = 0;
  for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    ++index;
    if (strcmp(e->Name(), "board") != 0) {
      Log(source + ": " + EntryLabel(index, e->GetLineNum()) + ": <" + e->Name() +
          "> is not a <board>; entry skipped");
      continue;
    }
    BoardEntry entry;
    std::string error;
    if (!ParseBoardEntry(*e, &entry, &error)) {
      Log(source + ": " + EntryLabel(index, e->GetLineNum()) + ": " + error + "; entry skipped");
      continue;
    }
    // Ids are noted only after the entry has parsed, so a broken entry does not block a correct
    // one with the same ids further down.
    if (!seen.insert(entry.Ids()).second) {
      Log(source + ": " + EntryLabel(index, entry.line) + ": " + entry.Ids() +
          " is already listed in this file; entry skipped");
      continue;
    }
    entry.source = source;
    Merge(entry);
  }
  return true;
}

void CBoardCatalog::Merge(const BoardEntry& entry) {
  for (BoardEntry& old : m_Entries) {
    if (old.record.m_nVendorId == entry.record.m_nVendorId &&
        old.record.m_nProductId == entry.record.m_nProductId) {
      // Must come before the assignment, which overwrites old.source with the new name.
      Log(entry.source + ": line " + std::to_string(entry.line) + ": " + entry.Ids() +
          (entry.disabled ? " switches off" : " replaces") + " the entry of " + old.source);
      // The whole entry is replaced, including the disabled flag, so a later source can switch a
      // board off or on again. Its place in the list stays the same.
      old = entry;
      return;
    }
  }
  m_Entries.push_back(entry);
}

bool CBoardCatalog::LoadFile(const std::string& path) {
  std::string text, error;
  if (!ReadSmallFile(path, kMaxFileBytes, &text, &error)) {
    Log(path + ": " + error + "; file skipped");
    return false;
  }
  return LoadText(text, path);
}

void CBoardCatalog::LoadFolder(const std::string& path, bool quietIfMissing) {
  DIR* dir = opendir(path.c_str());
  if (!dir) {
    if (!(quietIfMissing && errno == ENOENT))
      Log(path + ": cannot be read: " + strerror(errno) + "; folder skipped");
    return;
  }
  std::vector<std::string> names;
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    // The leading dot rules out hidden files as well as "." and "..".
    if (name[0] != '.' && EndsWith(name, ".xml")) names.push_back(name);
  }
  closedir(dir);
  // readdir gives no fixed order, yet the order decides which entry wins. Names compare character
  // by character, so "10-a.xml" loads before "9-b.xml" and the latter overrides it.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) LoadFile(path + "/" + name);
}

void CBoardCatalog::LoadList(const std::string& list) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    // Advanced before the empty-item check; otherwise the continue would find the same item
    // forever.
    start = end + 1;
    if (item.empty()) continue;
    struct stat st;
    // A path that does not exist falls through to LoadFile, which logs the reason.
    if (stat(item.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      LoadFolder(item, false);
    else
      LoadFile(item);
  }
}

std::vector<DeviceRecord> CBoardCatalog::SupportedDevices() const {
  std::vector<DeviceRecord> records;
  for (const BoardEntry& entry : m_Entries)
    if (!entry.disabled) records.push_back(entry.record);
  return records;
}
