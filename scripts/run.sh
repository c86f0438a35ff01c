#!/usr/bin/env bash
# The main job: installs what is missing, checks for a usable display, builds what running needs
# (board-server, the three tools, their pictures and catalogue) and starts board-server on that
# display. Without an installed driver the daemon uses the build's own install tree
# (BUILD_DIR/ETP). BUILD_DIR chooses the build folder (default: build), BUILD_TYPE its type.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
"$top/scripts/install-deps.sh"

# board-server needs the desktop session it serves: an X display that answers, or a Wayland
# session (then the pointer goes through /dev/uinput). Without either there is nothing to run on,
# so say so before minutes of building.
wayland=
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY" ]; then
  wayland=$WAYLAND_DISPLAY
fi
if [ -z "$wayland" ]; then
  if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set). Run it in a desktop" >&2
    echo "        session's terminal, or try the driver without one: scripts/demo.sh (it starts a" >&2
    echo "        private X server)." >&2
    exit 1
  fi
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "run.sh: the X display \"$DISPLAY\" does not answer (or refuses this user; see XAUTHORITY)." >&2
    echo "        Run it in a desktop session's terminal, or try scripts/demo.sh." >&2
    exit 1
  fi
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target board-server orient-tool penset-tool sidekey-tool stage \
  tool_art catalog
if [ -z "${BOARD_DRIVER_HOME:-}" ] && [ ! -d /usr/share/BoardDriver/ETP ]; then
  export BOARD_DRIVER_HOME="$build/ETP"
fi
echo "board-server: install folder ${BOARD_DRIVER_HOME:-/usr/share/BoardDriver/ETP}, display ${wayland:-$DISPLAY}"
echo "board-server: the tools: $build/tools/orient/orient-tool, $build/tools/penset/penset-tool and" \
  "$build/tools/sidekey/sidekey-tool (with the same BOARD_DRIVER_HOME)"
exec "$build/server/board-server" "$@"
