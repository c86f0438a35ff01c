#!/usr/bin/env bash
# The main job: installs what is missing, builds, and starts board-server on the current X display.
# Without an installed driver the daemon uses the build's own install tree (build/ETP).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
if [ -z "${BOARD_DRIVER_HOME:-}" ] && [ ! -d /usr/share/BoardDriver/ETP ]; then
  export BOARD_DRIVER_HOME="$top/build/ETP"
fi
echo "board-server: install folder ${BOARD_DRIVER_HOME:-/usr/share/BoardDriver/ETP}, display ${DISPLAY:-none}"
exec "$top/build/server/board-server" "$@"
