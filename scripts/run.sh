#!/usr/bin/env bash
# The main job: installs what is missing, checks for a usable X display, builds what running needs
# (board-server, the three tools, their pictures and catalogue) and starts board-server on that
# display. Without an installed driver the daemon uses the build's own install tree
# (BUILD_DIR/ETP). BUILD_DIR chooses the build folder (default: build), BUILD_TYPE its type.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
"$top/scripts/install-deps.sh"

# board-server moves the pointer of an X display: without one there is nothing to run on, so say
# so before minutes of building.
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set). Run it in a desktop session's terminal," >&2
  echo "        or try the driver without one: scripts/demo.sh (it starts a private X server)." >&2
  exit 1
fi
if ! xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: the X display \"$DISPLAY\" does not answer (or refuses this user; see XAUTHORITY)." >&2
  echo "        Run it in a desktop session's terminal, or try scripts/demo.sh." >&2
  exit 1
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target board-server orient-tool penset-tool sidekey-tool stage \
  tool_art catalog
if [ -z "${BOARD_DRIVER_HOME:-}" ] && [ ! -d /usr/share/BoardDriver/ETP ]; then
  export BOARD_DRIVER_HOME="$build/ETP"
fi
echo "board-server: install folder ${BOARD_DRIVER_HOME:-/usr/share/BoardDriver/ETP}, display $DISPLAY"
echo "board-server: the tools: $build/tools/orient/orient-tool, $build/tools/penset/penset-tool and" \
  "$build/tools/sidekey/sidekey-tool (with the same BOARD_DRIVER_HOME)"
exec "$build/server/board-server" "$@"
