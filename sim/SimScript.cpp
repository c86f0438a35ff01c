/*
 * Turns one line of script into a SimCommand and keeps no state between lines. ParseSimCommand
 * splits the line into words and picks a parser by the first one; parsers that take bytes go
 * through HexRange, which checks the count before converting. A refused line comes back as
 * kInvalid with the reason in error. Camera lines are checked by ParseSimCameraCommand but passed
 * on as text.
 */
#include "SimScript.h"

#include <cctype>
#include <cstdlib>

#include "SimCameraCommand.h"
#include "SimProtocol.h"

namespace {

// A HID report as the server reads it: at most 64 bytes with the report identifier; `report`
// puts two bytes of framing in front of its payload.
constexpr size_t kMaxRaw = 64;
constexpr size_t kMaxReport = 63;

// A 0:0 entry makes the script give the ids, and ParsePlug also takes it as the mark of a camera,
// so another kind with zero ids would be parsed as one.
const SimKind kKinds[] = {
    {"hid", 0x1314, 0x1001, "Simulated HID board"},
    {"serial", 0x10C4, 0x1320, "Simulated serial board"},
    {"camera", 0, 0, "USB 2.0 Camera"},
};

SimCommand Invalid(const std::string& why) {
  SimCommand c;
  c.type = SimCommand::kInvalid;
  c.error = why;
  return c;
}

// The length and digit checks come first because strtoul alone would accept blanks, a sign or a 0x
// prefix; four hex digits also always fit 16 bits.
bool ParseHexId(const std::string& text, uint16_t* id) {
  if (text.size() != 4) return false;
  for (char ch : text)
    if (!isxdigit(static_cast<unsigned char>(ch))) return false;
  *id = static_cast<uint16_t>(strtoul(text.c_str(), nullptr, 16));
  return true;
}

// "VVVV:PPPP"
bool ParseIds(const std::string& text, uint16_t* vendorId, uint16_t* productId) {
  const size_t colon = text.find(':');
  return colon != std::string::npos && ParseHexId(text.substr(0, colon), vendorId) &&
         ParseHexId(text.substr(colon + 1), productId);
}

// Hex bytes words[first, last): between 1 and `most` of them.
bool HexRange(const std::vector<std::string>& words, size_t first, size_t last, size_t most,
              std::vector<uint8_t>* out) {
  // The first test also guards the subtraction, which is unsigned and would wrap: a bare "raw"
  // gives first = last = 1 and stops here.
  if (last <= first || last - first > most) return false;
  std::vector<std::string> part(words.begin() + first, words.begin() + last);
  return simproto::ParseHexBytes(part, 0, out);
}

SimCommand ParsePlug(const std::vector<std::string>& words) {
  const std::string usage =
      "usage: plug hid|serial [VVVV:PPPP] [B0 B1], or plug camera VVVV:PPPP [PRODUCT NAME...]";
  if (words.size() < 2) return Invalid(usage);
  SimCommand c;
  c.type = SimCommand::kPlug;
  c.kind = FindSimKind(words[1]);
  if (!c.kind) return Invalid("unknown board kind " + words[1] + " (hid, serial or camera)");
  c.vendorId = c.kind->vendorId;
  c.productId = c.kind->productId;
  c.product = c.kind->product;
  size_t next = 2;
  // The colon tells ids from identification bytes: in "plug serial E5 55" next stays 2 and the
  // bytes are read from there.
  if (words.size() > 2 && words[2].find(':') != std::string::npos) {
    if (!ParseIds(words[2], &c.vendorId, &c.productId))
      return Invalid("board ids must be VVVV:PPPP, four hex digits each");
    next = 3;
  }
  const bool camera = c.kind->vendorId == 0 && c.kind->productId == 0;
  if (camera) {
    if (next == 2) return Invalid(usage);
    if (words.size() > next) {
      c.product.clear();
      // Joining the words again leaves one blank between them, however many the script had.
      for (size_t i = next; i < words.size(); ++i) c.product += (i > next ? " " : "") + words[i];
    }
    return c;
  }
  if (words.size() == next) return c;
  std::vector<uint8_t> id;
  // Both bytes or neither: a single byte gets the usage text, two words that aren't hex get the
  // narrower message.
  if (words.size() != next + 2 || !HexRange(words, next, words.size(), 2, &id)) {
    return Invalid(words.size() == next + 2 ? "identification bytes must be hex" : usage);
  }
  c.id0 = id[0];
  c.id1 = id[1];
  return c;
}

SimCommand ParseBytes(const std::vector<std::string>& words, SimCommand::Type type, size_t most) {
  SimCommand c;
  c.type = type;
  if (!HexRange(words, 1, words.size(), most, &c.bytes))
    return Invalid("usage: " + words[0] + " HEX HEX ... (1 to " + std::to_string(most) +
                   " bytes in hex)");
  return c;
}

// when HEX... send [raw] HEX...
SimCommand ParseWhen(const std::vector<std::string>& words) {
  const std::string usage = "usage: when HEX... send [raw] HEX... (the start of a write, then the reply)";
  size_t send = 1;
  while (send < words.size() && words[send] != "send") ++send;
  if (send == words.size()) return Invalid(usage);
  SimCommand c;
  c.type = SimCommand::kWhen;
  size_t reply = send + 1;
  if (reply < words.size() && words[reply] == "raw") {
    c.replyRaw = true;
    ++reply;
  }
  // For "when 05 send raw 05 AA", send is 2 and reply 4, so the prefix is word 1 and the reply
  // words 4 and 5. An empty prefix, as in "when send 01", fails as an empty range.
  if (!HexRange(words, 1, send, kMaxRaw, &c.bytes) ||
      !HexRange(words, reply, words.size(), c.replyRaw ? kMaxRaw : kMaxReport, &c.reply))
    return Invalid(usage);
  return c;
}

SimCommand ParseWait(const std::vector<std::string>& words) {
  if (words.size() != 2) return Invalid("usage: wait MS");
  char* end = nullptr;
  long ms = strtol(words[1].c_str(), &end, 10);
  // An overflowing number comes back from strtol as the largest or smallest long, so the range
  // test refuses it too and the cast below loses nothing.
  if (*end != '\0' || ms < 0 || ms > 3600000) return Invalid("wait needs milliseconds 0..3600000");
  SimCommand c;
  c.type = SimCommand::kWait;
  c.milliseconds = static_cast<int>(ms);
  return c;
}

SimCommand ParseBare(const std::vector<std::string>& words, SimCommand::Type type) {
  if (words.size() != 1) return Invalid(words[0] + " takes no arguments");
  SimCommand c;
  c.type = type;
  return c;
}

}  // namespace

const SimKind* FindSimKind(const std::string& name) {
  for (const SimKind& kind : kKinds)
    if (name == kind.name) return &kind;
  return nullptr;
}

SimCommand ParseSimCommand(const std::string& line) {
  std::vector<std::string> words = simproto::SplitWords(line);
  if (words.empty() || words[0][0] == '#') return SimCommand();
  const std::string& verb = words[0];
  if (verb == "plug") return ParsePlug(words);
  if (verb == "report") return ParseBytes(words, SimCommand::kReport, kMaxReport);
  if (verb == "raw") return ParseBytes(words, SimCommand::kRaw, kMaxRaw);
  if (verb == "when") return ParseWhen(words);
  if (verb == "wait") return ParseWait(words);
  if (verb == "unplug") return ParseBare(words, SimCommand::kUnplug);
  if (verb == "forget") return ParseBare(words, SimCommand::kForget);
  if (verb == "quit") return ParseBare(words, SimCommand::kQuit);
  // Tried last: kNone falls through to the unknown command error, while a malformed camera line
  // keeps the camera parser's own message.
  const SimCameraCommand camera = ParseSimCameraCommand(words, 0);
  if (camera.type == SimCameraCommand::kInvalid) return Invalid(camera.error);
  if (camera.type != SimCameraCommand::kNone) {
    SimCommand c;
    c.type = SimCommand::kCamera;
    for (size_t i = 0; i < words.size(); ++i) c.camera += (i ? " " : "") + words[i];
    return c;
  }
  return Invalid("unknown command " + verb);
}
