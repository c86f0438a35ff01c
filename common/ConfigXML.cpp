#include "ConfigXML.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <tinyxml2.h>

#include "Log.h"

namespace {

// Created before main runs, as every program's threads may load and save.
std::mutex g_ConfigMutex;
int g_OpenAttempts = 15;
int g_OpenPauseMs = 200;

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A configuration is a few kilobytes; anything far larger is not one and is not parsed.
constexpr off_t kMaxConfigBytes = 1 << 20;

enum class LoadResult { kLoaded, kRetry, kRefused };

// Loads only a regular file of a sane size: a FIFO or device put in place of the file (the folder
// is shared by the desktop users) must not block the program that opens it. What waiting cannot
// mend (no permission, not a regular file, too large) is refused at once with its reason; a
// missing or unparsable file may be the moment another program replaces it, and is retried.
LoadResult LoadRegularFile(tinyxml2::XMLDocument& doc, const std::string& path,
                           std::string& reason) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    reason = strerror(err);
    return err == ENOENT ? LoadResult::kRetry : LoadResult::kRefused;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = "not a regular file";
    return LoadResult::kRefused;
  }
  if (st.st_size > kMaxConfigBytes) {
    close(fd);
    reason = "larger than 1 MB";
    return LoadResult::kRefused;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) {
    close(fd);
    reason = strerror(errno);
    return LoadResult::kRefused;
  }
  tinyxml2::XMLError err = doc.LoadFile(file);
  fclose(file);
  if (err == tinyxml2::XML_SUCCESS && doc.RootElement()) return LoadResult::kLoaded;
  reason = tinyxml2::XMLDocument::ErrorIDToName(err == tinyxml2::XML_SUCCESS
                                                      ? tinyxml2::XML_ERROR_EMPTY_DOCUMENT
                                                      : err);
  return LoadResult::kRetry;
}

}  // namespace

namespace configtext {

std::string FormatPair(double x, double y) {
  // uselocale is per thread: the decimal point stays a point whatever LC_NUMERIC says elsewhere.
  locale_t old = uselocale(CLocale());
  char buf[128];
  snprintf(buf, sizeof buf, "(%lf,%lf)", x, y);
  uselocale(old);
  return buf;
}

bool ParsePair(const char* text, double& x, double& y) {
  if (!text || *text != '(') return false;
  char* end = nullptr;
  double a = strtod_l(text + 1, &end, CLocale());
  if (end == text + 1 || *end != ',') return false;
  const char* second = end + 1;
  double b = strtod_l(second, &end, CLocale());
  if (end == second) return false;
  // "nan", "inf" or a number beyond double's range is no position.
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  x = a;
  y = b;
  return true;
}

bool ParseInt(const char* text, int& out) {
  if (!text) return false;
  // Leading blanks and trailing text are allowed ("%d" reads "42xyz" as 42); a number outside
  // the int range counts as missing.
  char* end = nullptr;
  errno = 0;
  long long value = strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

std::string IndexedName(const char* prefix, int index) {
  char name[15];
  snprintf(name, sizeof name, "%s%d", prefix, index);
  return name;
}

}  // namespace configtext

void CConfigXML::SetOpenRetry(int attempts, int pauseMs) {
  g_OpenAttempts = attempts < 1 ? 1 : attempts;
  g_OpenPauseMs = pauseMs < 0 ? 0 : pauseMs;
}

CConfigXML::CConfigXML() = default;

CConfigXML::~CConfigXML() { Close(); }

bool CConfigXML::Open(const char* path) {
  m_pDoc = std::make_unique<tinyxml2::XMLDocument>();
  m_bLoaded = false;
  m_Path = path ? path : "";
  std::string reason;
  for (int attempt = 0; attempt < g_OpenAttempts; ++attempt) {
    // The pause is taken without the lock: another thread's load or save must not wait for it.
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_OpenPauseMs));
    LoadResult result;
    {
      std::lock_guard<std::mutex> lock(g_ConfigMutex);
      m_pDoc->Clear();
      result = LoadRegularFile(*m_pDoc, m_Path, reason);
    }
    if (result == LoadResult::kLoaded) {
      m_bLoaded = true;
      return true;
    }
    if (result == LoadResult::kRefused) break;
  }
  m_pDoc->Clear();
  zlog::Error("cannot load the configuration file \"%s\" (%s)", m_Path.c_str(), reason.c_str());
  return false;
}

bool CConfigXML::Save() {
  std::lock_guard<std::mutex> lock(g_ConfigMutex);
  m_nSaveError = 0;
  if (!m_bLoaded || !m_pDoc) {
    m_nSaveError = ENOENT;
    return false;
  }

  struct stat st;
  mode_t mode = 0644;
  if (stat(m_Path.c_str(), &st) == 0) {
    // Only the read and write bits are carried over: never set-id, sticky or execute bits.
    mode = st.st_mode & 0666;
    // A file nobody may write is left alone even for root, who would otherwise replace it.
    if ((mode & 0222) == 0 || access(m_Path.c_str(), W_OK) != 0) {
      zlog::Error("cannot save the configuration file \"%s\": it is read-only", m_Path.c_str());
      m_nSaveError = EACCES;
      return false;
    }
  }

  // Text beside the root element holds no settings, and printed back (its '>' escaped) it makes
  // a file the parser refuses: the next start would lose every setting. Drop it.
  for (tinyxml2::XMLNode* node = m_pDoc->FirstChild(); node;) {
    tinyxml2::XMLNode* next = node->NextSibling();
    if (node->ToText()) m_pDoc->DeleteChild(node);
    node = next;
  }
  tinyxml2::XMLPrinter printer;
  m_pDoc->Print(&printer);
  // Whatever else the parser accepted but cannot read back once printed: keep the old file.
  {
    tinyxml2::XMLDocument check;
    if (check.Parse(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)) != tinyxml2::XML_SUCCESS) {
      zlog::Error("cannot save the configuration file \"%s\": its text would not load again",
                  m_Path.c_str());
      m_nSaveError = EINVAL;
      return false;
    }
  }

  std::string tmp = m_Path + ".XXXXXX";
  int fd = mkstemp(&tmp[0]);
  if (fd < 0) {
    m_nSaveError = errno;
    zlog::Error("cannot save the configuration file \"%s\": %s", m_Path.c_str(), strerror(m_nSaveError));
    return false;
  }
  // printer.CStrSize() counts the terminating zero.
  size_t size = printer.CStrSize() > 0 ? static_cast<size_t>(printer.CStrSize() - 1) : 0;
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, printer.CStr(), size) && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(tmp.c_str(), m_Path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    m_nSaveError = saved != 0 ? saved : EIO;
    unlink(tmp.c_str());
    zlog::Error("cannot save the configuration file \"%s\": %s", m_Path.c_str(), strerror(saved));
  }
  return ok;
}

void CConfigXML::Close() {
  m_bLoaded = false;
  m_pDoc.reset();
}

tinyxml2::XMLElement* CConfigXML::FindKey(const char* section, const char* key) const {
  if (!section || !key || !*section || !*key || !m_bLoaded || !m_pDoc) return nullptr;
  tinyxml2::XMLElement* root = m_pDoc->RootElement();
  if (!root) return nullptr;
  tinyxml2::XMLElement* sec = root->FirstChildElement(section);
  if (!sec) return nullptr;
  return sec->FirstChildElement(key);
}

bool CConfigXML::GetInt(const char* section, const char* key, const char* attr, int& out,
                        int def) const {
  tinyxml2::XMLElement* el = FindKey(section, key);
  if (!el) {
    out = def;
    return false;
  }
  configtext::ParseInt(attr ? el->Attribute(attr) : nullptr, out);
  return true;
}

bool CConfigXML::SetInt(const char* section, const char* key, const char* attr, int value) {
  return SetString(section, key, attr, std::to_string(value).c_str());
}

bool CConfigXML::GetString(const char* section, const char* key, const char* attr, char* out,
                           int capacity) const {
  if (!out || capacity <= 0) return false;
  out[0] = '\0';
  tinyxml2::XMLElement* el = FindKey(section, key);
  const char* text = (el && attr) ? el->Attribute(attr) : nullptr;
  if (!text) return false;
  snprintf(out, static_cast<size_t>(capacity), "%s", text);
  return true;
}

bool CConfigXML::GetString(const char* section, const char* key, const char* attr,
                           std::string& out) const {
  out.clear();
  tinyxml2::XMLElement* el = FindKey(section, key);
  const char* text = (el && attr) ? el->Attribute(attr) : nullptr;
  if (!text) return false;
  out = text;
  return true;
}

bool CConfigXML::SetString(const char* section, const char* key, const char* attr,
                           const char* text) {
  tinyxml2::XMLElement* el = FindKey(section, key);
  if (!el || !attr || !*attr) return false;
  // tinyxml2 replaces an existing attribute in place and appends a new one at the end.
  el->SetAttribute(attr, text ? text : "");
  return true;
}

bool CConfigXML::GetRealPairs(const char* section, const char* key, const char* prefix, int count,
                              RealPair* pairs) const {
  tinyxml2::XMLElement* el = FindKey(section, key);
  if (!el) return false;
  for (int i = 0; i < count && pairs; ++i) {
    const char* text = el->Attribute(configtext::IndexedName(prefix, i).c_str());
    configtext::ParsePair(text, pairs[i].x, pairs[i].y);
  }
  return true;
}

bool CConfigXML::SetRealPairs(const char* section, const char* key, const char* prefix, int count,
                              const RealPair* pairs) {
  tinyxml2::XMLElement* el = FindKey(section, key);
  if (!el) return false;
  for (int i = 0; i < count && pairs; ++i) {
    el->SetAttribute(configtext::IndexedName(prefix, i).c_str(),
                     configtext::FormatPair(pairs[i].x, pairs[i].y).c_str());
  }
  return true;
}
