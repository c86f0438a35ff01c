// How board-ctl shows what the daemon says: the daemon's "key=value" lines (keys "group.name")
// as aligned text, or as one JSON object with an object per group.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace printer {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// "key=value" lines, or words of one line separated by spaces; text without "=" is skipped.
Pairs ParseLines(const std::string& text);
Pairs ParseWords(const std::string& line);

// "board.style_code=19" ... as "board.style_code  19" lines, the keys padded to one width.
std::string Text(const Pairs& pairs);
// {"board": {"style_code": 19, ...}, ...}: numbers stay numbers, "yes"/"no" become true/false.
// Keys without a group stay at the top.
std::string Json(const Pairs& pairs, bool pretty);

// A JSON string literal.
std::string Quote(const std::string& text);

}  // namespace printer
