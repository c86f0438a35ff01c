// Where the driver's files live. The compiled-in defaults can be moved with environment
// variables, which tests and packagers use: BOARD_DRIVER_HOME for the install folder and
// BOARD_WHITEBOARD_RUN for the whiteboard application's start file.
#pragma once

#include <string>

namespace paths {

// The install folder, "/usr/share/BoardDriver/ETP" unless BOARD_DRIVER_HOME is set.
std::string InstallDir();

// The whiteboard application's start file, "/usr/share/Tavix_Software/run" unless
// BOARD_WHITEBOARD_RUN is set.
std::string WhiteboardRun();

// Relative to the install folder (the working directory of every program).
inline const char* ConfigFile() { return "Config/config.xml"; }

}  // namespace paths
