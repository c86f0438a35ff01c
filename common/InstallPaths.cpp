/*
 * Looks up two install locations, each from an environment variable that wins over a default fixed
 * at build time.
 */
#include "InstallPaths.h"

#include <cstdlib>

#ifndef BOARD_INSTALL_DIR
#define BOARD_INSTALL_DIR "/usr/share/BoardDriver/ETP"
#endif
#ifndef BOARD_WHITEBOARD_RUN
#define BOARD_WHITEBOARD_RUN "/usr/share/Tavix_Software/run"
#endif

namespace paths {
namespace {
// Read afresh on each call; a variable set to an empty text counts as unset.
std::string FromEnv(const char* name, const char* fallback) {
  const char* value = getenv(name);
  return (value && *value) ? std::string(value) : std::string(fallback);
}
}  // namespace

std::string InstallDir() { return FromEnv("BOARD_DRIVER_HOME", BOARD_INSTALL_DIR); }

std::string WhiteboardRun() { return FromEnv("BOARD_WHITEBOARD_RUN", BOARD_WHITEBOARD_RUN); }

}  // namespace paths
