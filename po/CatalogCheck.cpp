// catalog-check: lists the translatable texts of the sources that the catalog lacks.
// Usage: catalog-check CATALOG.po SOURCE_OR_FOLDER...
// Translatable texts: the string literal (adjacent literals joined; L prefix and a
// wxString::FromUTF8 wrapper allowed) passed to TR(...), _(...) or wxGetTranslation(...), and every
// literal outside comments that holds non-ASCII text: the source language is Chinese, so those are
// user-visible texts even when a table hands them to the translation later. Folders named "tests"
// are skipped.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Reads a C string literal starting at text[pos] == '"'; returns its value, moves pos past it.
std::string ReadLiteral(const std::string& text, size_t& pos) {
  std::string value;
  ++pos;
  while (pos < text.size() && text[pos] != '"') {
    char c = text[pos++];
    if (c == '\\' && pos < text.size()) {
      const char e = text[pos++];
      switch (e) {
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        case 'r': c = '\r'; break;
        default: c = e; break;  // \" \\ \'
      }
    }
    value += c;
  }
  ++pos;
  return value;
}

void SkipSpace(const std::string& text, size_t& pos) {
  while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) ++pos;
}

bool StartsLiteral(const std::string& text, size_t pos) {
  if (pos < text.size() && text[pos] == '"') return true;
  return pos + 1 < text.size() && text[pos] == 'L' && text[pos + 1] == '"';
}

// Adjacent literals from pos; false when pos does not start a literal.
bool ReadJoined(const std::string& text, size_t& pos, std::string& out) {
  SkipSpace(text, pos);
  if (!StartsLiteral(text, pos)) return false;
  out.clear();
  while (StartsLiteral(text, pos)) {
    if (text[pos] == 'L') ++pos;
    out += ReadLiteral(text, pos);
    SkipSpace(text, pos);
  }
  return true;
}

bool HasNonAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return true;
  return false;
}

// Every literal with non-ASCII text, outside comments and character literals.
void CollectNonAscii(const std::string& source, std::set<std::string>& texts) {
  size_t pos = 0;
  while (pos < source.size()) {
    if (source.compare(pos, 2, "//") == 0) {
      pos = source.find('\n', pos);
      if (pos == std::string::npos) return;
    } else if (source.compare(pos, 2, "/*") == 0) {
      pos = source.find("*/", pos);
      if (pos == std::string::npos) return;
      pos += 2;
    } else if (source[pos] == '\'') {
      pos = source.find('\'', pos + (source[pos + 1] == '\\' ? 3 : 2)) + 1;
      if (pos == 0) return;
    } else if (source[pos] == '"') {
      std::string text;
      ReadJoined(source, pos, text);
      if (HasNonAscii(text)) texts.insert(text);
    } else {
      ++pos;
    }
  }
}

std::set<std::string> CatalogIds(const std::string& po) {
  std::set<std::string> ids;
  size_t pos = 0;
  while ((pos = po.find("msgid ", pos)) != std::string::npos) {
    if (pos > 0 && po[pos - 1] != '\n') {
      ++pos;
      continue;
    }
    pos += 6;
    std::string id;
    if (ReadJoined(po, pos, id) && !id.empty()) ids.insert(id);
  }
  return ids;
}

bool IsIdentChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void CollectTexts(const std::string& source, std::set<std::string>& texts) {
  for (const char* marker : {"TR(", "_(", "wxGetTranslation("}) {
    const size_t len = std::char_traits<char>::length(marker);
    size_t pos = 0;
    while ((pos = source.find(marker, pos)) != std::string::npos) {
      const bool wordStart = pos == 0 || !IsIdentChar(source[pos - 1]);
      pos += len;
      size_t at = pos;
      SkipSpace(source, at);
      static const std::string kWrapper = "wxString::FromUTF8(";
      if (source.compare(at, kWrapper.size(), kWrapper) == 0) at += kWrapper.size();
      std::string text;
      if (wordStart && ReadJoined(source, at, text)) texts.insert(text);
    }
  }
  CollectNonAscii(source, texts);
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp";
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CATALOG.po SOURCE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  const std::set<std::string> ids = CatalogIds(ReadAll(argv[1]));
  std::set<std::string> texts;
  for (int i = 2; i < argc; ++i) {
    const fs::path root(argv[i]);
    if (fs::is_regular_file(root)) {
      CollectTexts(ReadAll(root), texts);
      continue;
    }
    if (!fs::is_directory(root)) continue;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && it->path().filename() == "tests") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && IsSource(it->path())) CollectTexts(ReadAll(it->path()), texts);
    }
  }
  int missing = 0;
  for (const std::string& text : texts) {
    if (ids.count(text)) continue;
    std::printf("missing from the catalog: \"%s\"\n", Escaped(text).c_str());
    ++missing;
  }
  std::printf("%zu translatable texts, %d missing\n", texts.size(), missing);
  return missing == 0 ? 0 : 1;
}
