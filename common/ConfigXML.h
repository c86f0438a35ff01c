// Access to Config/config.xml, shared by all four programs.
//
// Open, read or change attributes addressed by (section, key element, attribute), Save if changed,
// Close. Nothing creates the file, a section or a key element: writes to a missing key element fail.
// Loading and saving are serialised within the process by one mutex; between programs the retrying
// Open covers the moment in which another program replaces the file.
#pragma once

#include <memory>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

struct RealPair {
  double x = 0;
  double y = 0;
};

class CConfigXML {
 public:
  CConfigXML();
  ~CConfigXML();
  CConfigXML(const CConfigXML&) = delete;
  CConfigXML& operator=(const CConfigXML&) = delete;

  // 15 attempts, 200 ms apart, while the file is missing or not XML; false at once, with one log
  // line, for a file that cannot be read, is not a regular file or is larger than 1 MB.
  bool Open(const char* path);
  // Replaces the file atomically (temporary file + rename, keeping the mode's read and write
  // bits). False, with a log
  // line, when nothing is loaded or the file could not be written; the old file is then intact.
  bool Save();
  // The error number (errno) of the last failed Save; 0 after a successful one.
  int SaveError() const { return m_nSaveError; }
  void Close();
  bool IsLoaded() const { return m_bLoaded; }

  tinyxml2::XMLElement* FindKey(const char* section, const char* key) const;

  bool GetInt(const char* section, const char* key, const char* attr, int& out, int def) const;
  bool SetInt(const char* section, const char* key, const char* attr, int value);
  bool GetString(const char* section, const char* key, const char* attr, char* out,
                 int capacity) const;
  bool GetString(const char* section, const char* key, const char* attr, std::string& out) const;
  bool SetString(const char* section, const char* key, const char* attr, const char* text);
  bool GetRealPairs(const char* section, const char* key, const char* prefix, int count,
                    RealPair* pairs) const;
  bool SetRealPairs(const char* section, const char* key, const char* prefix, int count,
                    const RealPair* pairs);

  // Attempts and pause of Open; tests shorten them.
  static void SetOpenRetry(int attempts, int pauseMs);

 private:
  std::unique_ptr<tinyxml2::XMLDocument> m_pDoc;
  std::string m_Path;
  bool m_bLoaded = false;
  int m_nSaveError = 0;
};

// Locale-independent text forms of the pair and integer encodings.
namespace configtext {
std::string FormatPair(double x, double y);           // "(%lf,%lf)" with a decimal point
// Both parsed and finite, or nothing changed.
bool ParsePair(const char* text, double& x, double& y);
bool ParseInt(const char* text, int& out);  // "%d" semantics; outside the int range: false
std::string IndexedName(const char* prefix, int index);  // at most 14 characters
}  // namespace configtext
