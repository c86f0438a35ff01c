#!/usr/bin/env bash
# Draws a star in a circle with a simulated pen board, as a user would with a real one:
# board-server takes the board from board-sim and drives the X pointer; pen-canvas, a window over
# the whole screen, paints wherever button 1 drags.
#
# Usage: scripts/demo.sh [SCREENSHOT.png]
#
# Runs on the current X display. Without a usable display it starts a private Xvfb and saves a
# screenshot (default ./board-demo.png). The user's configuration is not touched: the server runs
# from a copy of the build's install tree in a temporary folder. BUILD_DIR chooses the build
# folder (default: build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
shot=${1:-${DEMO_SHOT:-$PWD/board-demo.png}}
case $shot in /*) ;; *) shot=$PWD/$shot ;; esac

say() { printf 'demo: %s\n' "$*"; }

if [ -z "${DEMO_INNER:-}" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    say "configuring $build"
    cmake -S "$root" -B "$build" >/dev/null
  fi
  say "building what the demo needs"
  cmake --build "$build" -j2 --target board-server board-sim pen-canvas xshot stage >/dev/null
  # The server's single-instance lock holds the PID of a running server.
  lock_pid=$(cat /tmp/CZynBoardAppETP 2>/dev/null || true)
  if [ -n "$lock_pid" ] && kill -0 "$lock_pid" 2>/dev/null; then
    say "a board-server is already running; only one may run at a time"
    exit 1
  fi
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    DEMO_INNER=display exec "$0" "$@"
  fi
  say "no usable X display: drawing on a private Xvfb"
  DEMO_INNER=xvfb DEMO_SHOT=$shot exec "$root/tests/e2e/with-xvfb.sh" "$0" "$@"
fi

program() { find "$build" -name "$1" -type f -perm -u+x -print -quit; }
server_bin=$(program board-server)
sim_bin=$(program board-sim)
canvas_bin=$(program pen-canvas)
shot_bin=$(program xshot)

work=$(mktemp -d /tmp/board-demo.XXXXXX)
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until file $1 holds the text $2 (up to $3 seconds).
wait_for() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  say "gave up waiting for \"$2\" in $(basename "$1"):"
  tail -n 20 "$1" >&2 || true
  return 1
}

cp -r "$build/ETP" "$work/ETP"
export BOARD_DRIVER_HOME=$work/ETP
export BOARD_WHITEBOARD_RUN=$work/no-whiteboard

"$canvas_bin" >"$work/canvas.log" 2>&1 &
pids+=($!)
wait_for "$work/canvas.log" READY 10
read -r _ width height < <(grep READY "$work/canvas.log")

mkfifo "$work/script"
"$sim_bin" "$work/board.sock" <"$work/script" >"$work/sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/script"
wait_for "$work/sim.log" ready 10
BOARD_SIM_SOCKET=$work/board.sock "$server_bin" >"$work/server.log" 2>&1 &
pids+=($!)
wait_for "$work/sim.log" connected 15
say "plugging in a pen board"
echo "plug hid E5 A5" >&3
# The server sends the board its start command once it reads from it.
wait_for "$work/sim.log" "write 02 08 CE" 20
sleep 0.3

# One report: header EE (pen 1), status, raw position sent as 16384 - raw in 7-bit halves, XOR.
report() {
  local status=$1 x=$((16384 - $2)) y=$((16384 - $3))
  local b=(0xEE 0x00 "$status" $(((x >> 7) & 127)) $((x & 127)) $(((y >> 7) & 127)) $((y & 127)))
  local check=0 v
  for v in "${b[@]}"; do check=$((check ^ v)); done
  printf 'report %02X %02X %02X %02X %02X %02X %02X %02X\n' "${b[@]}" "$check"
}

# Figure points in screen pixels, turned into raw board units under the shipped calibration
# (the board's raw range over the whole screen): "touch X Y" lines and one "lift" per figure.
figures() {
  awk -v w="$width" -v h="$height" '
    function raw(px, side) { return int(1 + px * 16383 / (side - 1) + 0.5) }
    function touch(px, py) { printf "touch %d %d\n", raw(px, w), raw(py, h) }
    BEGIN {
      pi = atan2(0, -1); cx = w / 2; cy = h / 2
      r = 0.36 * h
      for (k = 0; k < 5; k++) {
        a0 = (-90 + 144 * k) * pi / 180; a1 = (-90 + 144 * (k + 1)) * pi / 180
        for (s = 0; s < 30; s++) {
          f = s / 30
          touch(cx + r * ((1 - f) * cos(a0) + f * cos(a1)), cy + r * ((1 - f) * sin(a0) + f * sin(a1)))
        }
      }
      touch(cx + r * cos(-pi / 2), cy + r * sin(-pi / 2))
      print "lift"
      r = 0.44 * h
      for (s = 0; s <= 120; s++) touch(cx + r * cos(2 * pi * s / 120), cy + r * sin(2 * pi * s / 120))
      print "lift"
    }'
}

say "drawing a star and a circle"
lastx=0 lasty=0
while read -r what x y; do
  if [ "$what" = touch ]; then
    report 0x81 "$x" "$y" >&3
    lastx=$x lasty=$y
  else
    report 0x83 "$lastx" "$lasty" >&3
    echo "wait 300" >&3
  fi
  echo "wait 8" >&3
done < <(figures)
wait_for "$work/canvas.log" "stroke 2" 30
say "the pen drew $(grep -c '^stroke' "$work/canvas.log") strokes"

if [ "$DEMO_INNER" = xvfb ]; then
  sleep 0.3
  "$shot_bin" "$shot"
  say "screenshot saved to $shot"
else
  sleep 3
fi
echo "unplug" >&3
echo "quit" >&3
wait_for "$work/server.log" "DestoryWorkThread" 10 || true
