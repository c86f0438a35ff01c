// board-sim's script, line by line as board-sim reads its standard input. A parsed command must
// carry what running it needs: a kind to plug, bytes to send, a wait that is not negative, and a
// reason when it is refused.
//
// Input: the script text.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "SimScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(script, line)) {
    const SimCommand c = ParseSimCommand(line);
    switch (c.type) {
      case SimCommand::kPlug:
        if (!c.kind || !c.kind->name) abort();
        break;
      case SimCommand::kReport:
      case SimCommand::kRaw:
      case SimCommand::kWhen:
        if (c.bytes.empty()) abort();
        break;
      case SimCommand::kWait:
        if (c.milliseconds < 0) abort();
        break;
      case SimCommand::kInvalid:
        if (c.error.empty()) abort();
        break;
      default:
        break;
    }
  }
  return 0;
}
