// catalog-check: lists the translatable texts of the sources that the catalog lacks.
// Usage: catalog-check CATALOG.po SOURCE_OR_FOLDER...
// A translatable text is the string literal (adjacent literals joined) passed to TR(...) or _(...).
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

// Adjacent literals from pos; false when pos does not start a literal.
bool ReadJoined(const std::string& text, size_t& pos, std::string& out) {
  SkipSpace(text, pos);
  if (pos >= text.size() || text[pos] != '"') return false;
  out.clear();
  while (pos < text.size() && text[pos] == '"') {
    out += ReadLiteral(text, pos);
    SkipSpace(text, pos);
  }
  return true;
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
  for (const char* marker : {"TR(", "_("}) {
    const size_t len = std::char_traits<char>::length(marker);
    size_t pos = 0;
    while ((pos = source.find(marker, pos)) != std::string::npos) {
      const bool wordStart = pos == 0 || !IsIdentChar(source[pos - 1]);
      pos += len;
      std::string text;
      size_t at = pos;
      if (wordStart && ReadJoined(source, at, text)) texts.insert(text);
    }
  }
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
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && IsSource(entry.path())) CollectTexts(ReadAll(entry.path()), texts);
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
