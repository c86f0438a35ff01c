/*
 * Turns protocol lines into words, fields and bytes, and back again. Received text is cut by
 * TakeLines, then split by SplitWords, whose words go to ParseFields or ParseHexBytes. Values are
 * escaped so that spaces, line ends and percent signs inside them cannot break this splitting. The
 * functions keep no state between calls; an unfinished line stays in the caller's buffer.
 */
#include "SimProtocol.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace simproto {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes an unsigned char because isalnum is undefined for negative values, which bytes above 127
// would give where char is signed.
bool IsPlain(unsigned char c) {
  return std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == ':';
}

}  // namespace

// Works byte by byte: "a b%" becomes "a%20b%25".
std::string EncodeValue(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (IsPlain(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string DecodeValue(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands, so decoding never
    // fails.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string HexBytes(const uint8_t* data, size_t length) {
  std::string out;
  char hex[4];
  for (size_t i = 0; i < length; ++i) {
    snprintf(hex, sizeof hex, i ? " %02X" : "%02X", data[i]);
    out += hex;
  }
  return out;
}

// On false, out still holds the bytes parsed before the bad word. No words from first on gives
// true and an empty result.
bool ParseHexBytes(const std::vector<std::string>& words, size_t first, std::vector<uint8_t>* out) {
  out->clear();
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.empty() || w.size() > 2) return false;
    int value = 0;
    for (char c : w) {
      int d = HexDigit(c);
      if (d < 0) return false;
      value = value * 16 + d;
    }
    out->push_back(static_cast<uint8_t>(value));
  }
  return true;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

std::map<std::string, std::string> ParseFields(const std::vector<std::string>& words,
                                               size_t first) {
  std::map<std::string, std::string> fields;
  for (size_t i = first; i < words.size(); ++i) {
    size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // Splits at the first '=', so later ones belong to the value; a repeated key keeps its last
    // value.
    fields[words[i].substr(0, eq)] = DecodeValue(words[i].substr(eq + 1));
  }
  return fields;
}

std::string FormatFields(const std::map<std::string, std::string>& fields) {
  std::string out;
  for (const auto& kv : fields) {
    if (!out.empty()) out += ' ';
    out += kv.first + "=" + EncodeValue(kv.second);
  }
  return out;
}

std::vector<std::string> TakeLines(std::string* buffer) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = buffer->find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = buffer->substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Erased once, after the loop, because start indexes into the unshortened buffer.
  buffer->erase(0, start);
  return lines;
}

}  // namespace simproto
