/*
 * Turns the daemon's key=value text into pairs and prints them as an aligned table or as JSON.
 * ParseLines and ParseWords differ only in what separates the items and share Split. Text and Json
 * keep the order of the pairs, and Json builds its nested objects from the part of a key before
 * the first dot.
 */
#include "StatusPrinter.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace printer {
namespace {

bool IsNumber(const std::string& v) {
  if (v.empty() || v.size() > 30) return false;
  char* end = nullptr;
  std::strtod(v.c_str(), &end);
  // Keeps out what strtod would also accept, such as "inf", "nan", hex and exponents. The end
  // check then rejects "1.2.3", which stays a quoted string.
  const bool plain = v.find_first_not_of("+-.0123456789") == std::string::npos;
  return plain && end && *end == '\0';
}

std::string Value(const std::string& v) {
  if (v == "yes") return "true";
  if (v == "no") return "false";
  if (IsNumber(v)) return v;
  return Quote(v);
}

void Split(const std::string& item, Pairs& out) {
  const std::size_t eq = item.find('=');
  // Items without "=" or without a key are dropped. Only the first "=" separates, so "a=b=c" gives
  // the key "a" and the value "b=c".
  if (eq == std::string::npos || eq == 0) return;
  out.emplace_back(item.substr(0, eq), item.substr(eq + 1));
}

}  // namespace

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // unsigned, so that UTF-8 bytes above 0x7f do not count as negative and get escaped as control
  // characters; they pass through unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

Pairs ParseLines(const std::string& text) {
  Pairs out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) Split(line, out);
  return out;
}

Pairs ParseWords(const std::string& line) {
  Pairs out;
  std::istringstream in(line);
  for (std::string word; in >> word;) Split(word, out);
  return out;
}

std::string Text(const Pairs& pairs) {
  std::size_t width = 0;
  for (const auto& p : pairs) width = p.first.size() > width ? p.first.size() : width;
  std::string out;
  // Pads every key to the longest one plus two spaces: with a width of 5, the key "ab" is followed
  // by five.
  for (const auto& p : pairs) out += p.first + std::string(width + 2 - p.first.size(), ' ') + p.second + "\n";
  return out;
}

std::string Json(const Pairs& pairs, bool pretty) {
  const char* nl = pretty ? "\n" : "";
  const std::string in1 = pretty ? "  " : "", in2 = pretty ? "    " : "";
  const char* sep = pretty ? ": " : ":";
  std::string out = "{";
  std::string group;  // the group whose object is open
  bool first = true, firstInGroup = true;
  for (const auto& p : pairs) {
    const std::size_t dot = p.first.find('.');
    const std::string g = dot == std::string::npos ? "" : p.first.substr(0, dot);
    const std::string name = dot == std::string::npos ? p.first : p.first.substr(dot + 1);
    // Pairs of one group must be adjacent, since a change of group closes the open object.
    // "a.x=1", "a.y=2", "b=3" gives {"a":{"x":1,"y":2},"b":3} in the compact form.
    if (g != group && !group.empty()) out += std::string(nl) + in1 + "}";
    if (g != group && !g.empty()) {
      out += std::string(first ? "" : ",") + nl + in1 + Quote(g) + sep + "{";
      first = false;
      firstInGroup = true;
    }
    group = g;
    if (g.empty()) {
      out += std::string(first ? "" : ",") + nl + in1 + Quote(name) + sep + Value(p.second);
      first = false;
    } else {
      out += std::string(firstInGroup ? "" : ",") + nl + in2 + Quote(name) + sep + Value(p.second);
      firstInGroup = false;
    }
  }
  // The last group has no following pair to close it.
  if (!group.empty()) out += std::string(nl) + in1 + "}";
  return out + nl + "}";
}

}  // namespace printer
