#include "SimScript.h"

#include <cstdlib>

#include "SimProtocol.h"

namespace {

const SimKind kKinds[] = {
    {"hid", "hid", 0x1314, 0x1001, "Simulated HID board"},
    {"serial", "serial", 0x10C4, 0x1320, "Simulated serial board"},
};

SimCommand Invalid(const std::string& why) {
  SimCommand c;
  c.type = SimCommand::kInvalid;
  c.error = why;
  return c;
}

SimCommand ParsePlug(const std::vector<std::string>& words) {
  if (words.size() != 2 && words.size() != 4) return Invalid("usage: plug KIND [B0 B1]");
  SimCommand c;
  c.type = SimCommand::kPlug;
  c.kind = FindSimKind(words[1]);
  if (!c.kind) return Invalid("unknown board kind " + words[1]);
  if (words.size() == 4) {
    std::vector<uint8_t> id;
    if (!simproto::ParseHexBytes(words, 2, &id)) return Invalid("identification bytes must be hex");
    c.id0 = id[0];
    c.id1 = id[1];
  }
  return c;
}

SimCommand ParseWait(const std::vector<std::string>& words) {
  if (words.size() != 2) return Invalid("usage: wait MS");
  char* end = nullptr;
  long ms = strtol(words[1].c_str(), &end, 10);
  if (*end != '\0' || ms < 0 || ms > 3600000) return Invalid("wait needs milliseconds 0..3600000");
  SimCommand c;
  c.type = SimCommand::kWait;
  c.milliseconds = static_cast<int>(ms);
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
  if (verb == "wait") return ParseWait(words);
  if (verb == "unplug" || verb == "quit") {
    if (words.size() != 1) return Invalid(verb + " takes no arguments");
    SimCommand c;
    c.type = verb == "quit" ? SimCommand::kQuit : SimCommand::kUnplug;
    return c;
  }
  if (verb == "report") {
    SimCommand c;
    c.type = SimCommand::kReport;
    if (words.size() < 2 || words.size() > 64 || !simproto::ParseHexBytes(words, 1, &c.bytes))
      return Invalid("usage: report HEX HEX ... (1 to 63 bytes)");
    return c;
  }
  return Invalid("unknown command " + verb);
}
