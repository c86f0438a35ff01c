/*
 * Gives a fuzz target quiet output, a temporary folder and configuration text cut down to one
 * board. The shipped text is loaded on first use and kept, and each cut-down copy is parsed afresh
 * from it, so one process may ask for different sections. Missing or unparsable configuration
 * aborts the run, while a folder that cannot be made shows only as an empty path.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <tinyxml2.h>

#include "ConfigXML.h"

namespace fuzzsupport {

namespace {

struct Folder {
  std::string path;
  Folder() {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/board-fuzz-XXXXXX"
                                                     : "/tmp/board-fuzz-XXXXXX";
    // mkdtemp fills in the six X characters in place, so tmpl then holds the real name; on failure
    // path stays empty and the destructor removes nothing.
    if (mkdtemp(tmpl.data())) path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    // With the error code a failed removal does not throw out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

void DropComments(tinyxml2::XMLNode& node) {
  for (tinyxml2::XMLNode* n = node.FirstChild(); n;) {
    // Fetched first, because DeleteChild frees n together with its sibling link.
    tinyxml2::XMLNode* next = n->NextSibling();
    if (n->ToComment())
      node.DeleteChild(n);
    else
      DropComments(*n);
    n = next;
  }
}

}  // namespace

void QuietProcess() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* log = std::getenv("FUZZ_LOG");
  if (!log || std::string(log) != "1") {
    int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    // The log flushes every line; a stream that drops its text in the process still formats
    // each line but spares the write to /dev/null, a system call per line (glibc's stdout is a
    // variable the program may set).
    cookie_io_functions_t drop{};
    // Reporting the full size makes stdio take the text as written; 0 would count as an error.
    drop.write = [](void*, const char*, size_t size) -> ssize_t { return static_cast<ssize_t>(size); };
    if (FILE* sink = fopencookie(nullptr, "w", drop)) stdout = sink;
  }
  CConfigXML::SetOpenRetry(1, 0);
}

const std::string& PrivateDir() {
  static Folder folder;
  return folder.path;
}

const std::string& DefaultConfigText() {
  static const std::string text = [] {
    std::ifstream in(BOARD_DEFAULT_CONFIG, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  if (text.empty()) abort();  // a fuzz run without the configuration tests nothing
  return text;
}

std::string ConfigTextFor(const char* section) {
  tinyxml2::XMLDocument doc;
  const std::string& text = DefaultConfigText();
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) abort();
  tinyxml2::XMLElement* root = doc.RootElement();
  if (!root->FirstChildElement("Global") || !root->FirstChildElement(section)) abort();
  // Has to come before the loop below: ToElement gives null for a comment, so Name could not be
  // called on one.
  DropComments(doc);
  for (tinyxml2::XMLNode* n = root->FirstChild(); n;) {
    tinyxml2::XMLNode* next = n->NextSibling();
    const char* name = n->ToElement()->Name();
    if (strcmp(name, "Global") != 0 && strcmp(name, section) != 0) root->DeleteChild(n);
    n = next;
  }
  tinyxml2::XMLPrinter out;
  doc.Print(&out);
  return out.CStr();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace fuzzsupport
