#!/usr/bin/env bash
# Draws a star in a circle with a simulated board, as a user would with a real one:
# board-server takes the board from board-sim and drives the X pointer; pen-canvas, a window over
# the whole screen, paints wherever button 1 drags.
#
# Usage: scripts/demo.sh [--board etpd|ps|psd|ui|ir|irx|dvt|lt] [SCREENSHOT.png]
#
# --board chooses the board family (default etpd). The PS, PSD and UI boards are made-up entries
# of the tests' board catalogue (tests/e2e/data/pen-boards.xml), which the demo hands to the
# server; each draws through its own report format and decoding. The IR touch frame
# (tests/e2e/data/touch-ir.xml) first goes through its start-up handshake, which board-sim plays
# with the reply rules of tests/e2e/data/ir-model-20.sim. The IRX and DVT touch frames
# (tests/e2e/data/two-point-frames.xml) draw with two users at once in split mode: the first on
# the left half with the X pointer, the second on the right half through the second-user
# connection, whose end pen-canvas plays in place of the whiteboard application (in red).
# The LT board is a camera board: a lit spot moves in the simulated camera's picture and the
# server finds it there.
#
# Runs on the current X display. Without a usable display it starts a private Xvfb and saves a
# screenshot (default ./board-demo.png). The user's configuration is not touched: the server runs
# from a copy of the build's install tree in a temporary folder. BUILD_DIR chooses the build
# folder (default: build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

say() { printf 'demo: %s\n' "$*"; }

board=etpd
shot=
for arg in "$@"; do
  case $arg in
    --board=*) board=${arg#--board=} ;;
    --board) board=next ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      if [ "$board" = next ]; then board=$arg; else shot=$arg; fi
      ;;
  esac
done
[ "$board" = pen ] && board=etpd
case $board in
  etpd | ps | psd | ui | ir | irx | dvt | lt) ;;
  *)
    say "unknown board \"$board\": choose etpd, ps, psd, ui, ir, irx, dvt or lt"
    exit 2
    ;;
esac
shot=${shot:-${DEMO_SHOT:-$PWD/board-demo.png}}
case $shot in /*) ;; *) shot=$PWD/$shot ;; esac

if [ -z "${DEMO_INNER:-}" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    say "configuring $build"
    cmake -S "$root" -B "$build" >/dev/null
  fi
  say "building what the demo needs"
  cmake --build "$build" -j2 --target board-server board-sim pen-canvas xshot stage >/dev/null
  # The server's single-instance lock holds the PID of a running server.
  # The toolkit ends the number with a zero byte: keep the digits only.
  lock_pid=$(tr -cd '0-9' 2>/dev/null </tmp/CZynBoardAppETP || true)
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
export BOARD_DRIVER_BOARDS=$root/tests/e2e/data/pen-boards.xml:$root/tests/e2e/data/touch-ir.xml:$root/tests/e2e/data/two-point-frames.xml

canvas_args=()
second_port=$((20000 + $$ % 20000))
case $board in irx | dvt) canvas_args=(--second-user "$second_port") ;; esac
"$canvas_bin" "${canvas_args[@]}" >"$work/canvas.log" 2>&1 &
pids+=($!)
wait_for "$work/canvas.log" READY 10
read -r _ width height < <(grep READY "$work/canvas.log")

mkfifo "$work/script"
"$sim_bin" "$work/board.sock" <"$work/script" >"$work/sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/script"
wait_for "$work/sim.log" ready 10
# The demo follows the server through its debug lines ("OnSend:...", "mid = ").
BOARD_TRACE=${BOARD_TRACE:-Debug} BOARD_SIM_SOCKET=$work/board.sock "$server_bin" >"$work/server.log" 2>&1 &
pids+=($!)
wait_for "$work/sim.log" connected 15
# Draws with a pen board of the family in $board.
draw_pen() {
  # Each board family: how board-sim plugs it, the raw range its decoding yields (mapped onto the
  # whole screen while uncalibrated, as in the shipped configuration) and how it reports a contact
  # and a lift (board_report STATUS X Y, with the contact and lift status codes).
  case $board in
    etpd) plug="hid E5 A5" rawmin=1 rawmax=16384 touch=0x81 lift=0x83 ;;
    ps) plug="serial 10C4:2002" rawmin=0 rawmax=4095 touch=0x51 lift=0x61 ;;
    psd) plug="hid 1314:2004" rawmin=0 rawmax=4095 touch=0x51 lift=0x61 ;;
    # The UI board reports two values that the driver rotates by 45 degrees: the figure's raw
    # points are turned back into them (awk, below).
    ui) plug="hid 1314:200D" rawmin=0 rawmax=13435 touch=0x60 lift=0x61 ;;
    # The IR frame: 1/256 frame units; it answers the handshake by the rules of its model.
    ir) plug="hid 1314:2007" rawmin=0 rawmax=32767 touch=0xB1 lift=0xAA
      grep -v '^#' "$root/tests/e2e/data/ir-model-20.sim" >&3 ;;
    # The camera board: a spot at a camera pixel of the 320 x 240 picture, "dark" to lift.
    lt) plug="camera 1908:2311" rawmin=0 rawmax=0 touch=1 lift=0 ;;
  esac

  say "plugging in a $board board"
  echo "plug $plug" >&3
  # The work thread for the board runs once the server names its style.
  wait_for "$work/server.log" "type " 20
  # The frame is set up (and the whiteboard application told) after the handshake.
  [ "$board" = ir ] && wait_for "$work/server.log" "IsStart" 20
  sleep 0.5
  # The camera's first frames tune it and teach the background: a spot then would be learned.
  if [ "$board" = lt ]; then sleep 2.5; fi

  check() {
    local c=0 v
    for v in "$@"; do c=$((c ^ v)); done
    echo "$c"
  }

  # One report line for board-sim.
  board_report() {
    local status=$1 x=$2 y=$3 b
    case $board in
      etpd)
        # Header EE (pen 1), raw position sent as 16384 - raw in 7-bit halves, XOR.
        x=$((16384 - x)) y=$((16384 - y))
        b=(0xEE 0x00 "$status" $(((x >> 7) & 127)) $((x & 127)) $(((y >> 7) & 127)) $((y & 127)))
        printf 'report %02X %02X %02X %02X %02X %02X %02X %02X\n' "${b[@]}" "$(check "${b[@]}")"
        ;;
      ps | psd)
        # Header AA (PSD's first pen), Y before X in 6-bit halves, XOR.
        b=(0xAA 0x00 "$status" $(((y >> 6) & 63)) $((y & 63)) $(((x >> 6) & 63)) $((x & 63)))
        printf 'report %02X %02X %02X %02X %02X %02X %02X %02X\n' "${b[@]}" "$(check "${b[@]}")"
        ;;
      lt)
        if [ "$status" = 0 ]; then echo dark; else echo "spot $x $y"; fi
        ;;
      ui)
        # A whole HID report: identifier 3, a and b + 0x4000 little-endian, valid, code, strength.
        local a=$x s=$((y + 16384))
        printf 'raw 03 %02X %02X %02X %02X 00 %02X 64\n' $((a & 255)) $((a >> 8)) $((s & 255)) $((s >> 8)) "$status"
        ;;
      ir)
        # 16 bytes: a shadow 5 units wide around the point, whose edge weights carry the
        # position's 1/256 fraction; big-endian edges, XOR check.
        local x1=$((x / 256 - 2)) y1=$((y / 256 - 2)) fx=$((x % 256)) fy=$((y % 256))
        b=(0 0 "$status" $((x1 >> 8)) $((x1 & 255)) "$fx" $(((x1 + 5) >> 8)) $(((x1 + 5) & 255)) $((255 - fx))
          $((y1 >> 8)) $((y1 & 255)) "$fy" $(((y1 + 5) >> 8)) $(((y1 + 5) & 255)) $((255 - fy)))
        printf 'report'
        printf ' %02X' "${b[@]}" "$(check "${b[@]}")"
        echo
        ;;
    esac
  }

  # Figure points in screen pixels, turned into raw board units under the shipped calibration
  # (the board's raw range over the whole screen): "touch X Y" lines and one "lift" per figure.
  # For the UI board X Y are its two values a and b instead, for the camera board a camera pixel.
  figures() {
    awk -v w="$width" -v h="$height" -v lo="$rawmin" -v hi="$rawmax" -v ui="$([ "$board" = ui ] && echo 1 || echo 0)" \
      -v cam="$([ "$board" = lt ] && echo 1 || echo 0)" '
      function raw(px, side) { return int(lo + px * (hi - lo) / (side - 1) + 0.5) }
      function touch(px, py,   x, y, r, phi) {
        x = raw(px, w); y = raw(py, h)
        if (cam) {
          printf "touch %.2f %.2f\n", px * 320 / (w - 1), py * 240 / (h - 1)
        } else if (ui) {
          r = sqrt(x * x + y * y); phi = 0.7853975 - atan2(x, y)
          printf "touch %d %d\n", int(r * cos(phi) + 0.5), int(r * sin(phi) + (r * sin(phi) < 0 ? -0.5 : 0.5))
        } else {
          printf "touch %d %d\n", x, y
        }
      }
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
      board_report "$touch" "$x" "$y" >&3
      lastx=$x lasty=$y
    else
      board_report "$lift" "$lastx" "$lasty" >&3
      echo "wait 300" >&3
    fi
    # The camera shows each spot for at least one of its frames (90 a second).
    if [ "$board" = lt ]; then echo "wait 12" >&3; else echo "wait 8" >&3; fi
  done < <(figures)
  wait_for "$work/canvas.log" "stroke 2" 30
  say "the pen drew $(grep -c '^stroke' "$work/canvas.log") strokes"
}

# Two users at once on a two-point touch frame in split mode.
draw_touch() {
  local id
  case $board in
    irx) plug="hid 1314:200A" id=05 ;;
    dvt) plug="hid 1314:2011" id=01 ;;
  esac
  say "plugging in a $board touch frame"
  echo "plug $plug" >&3
  wait_for "$work/server.log" "type " 20
  sleep 0.5
  say "split mode, divided in the middle of the screen, as the whiteboard application asks"
  printf '#Zyn@StartDualSplit@%d' "$second_port" >/dev/udp/127.0.0.1/9999
  printf '#Zyn@WorkRect@0,0,%d,%d' "$width" "$height" >/dev/udp/127.0.0.1/9999
  wait_for "$work/server.log" "mid = " 10

  # One whole report: both points' status, identifier, x, y (raw, little-endian), no size.
  frame() {
    local s1=$1 x1=$2 y1=$3 s2=$4 x2=$5 y2=$6
    printf 'raw %s %02X 01 %02X %02X %02X %02X 00 00 00 00 %02X 02 %02X %02X %02X %02X 00 00 00 00' "$id" \
      "$s1" $((x1 & 255)) $((x1 >> 8)) $((y1 & 255)) $((y1 >> 8)) \
      "$s2" $((x2 & 255)) $((x2 >> 8)) $((y2 & 255)) $((y2 >> 8))
    printf ' 00%.0s' {1..43}
    printf '\n'
  }

  # A star on the left half and a circle on the right half, point by point together, in raw
  # units of the frame (0..32767 over the whole screen while uncalibrated): "s1 x1 y1 s2 x2 y2".
  figures() {
    awk -v w="$width" -v h="$height" '
      function rx(px) { return int(px * 32767 / (w - 1) + 0.5) }
      function ry(py) { return int(py * 32767 / (h - 1) + 0.5) }
      BEGIN {
        pi = atan2(0, -1); r = 0.36 * h
        n = 0
        for (k = 0; k < 5; k++) {
          a0 = (-90 + 144 * k) * pi / 180; a1 = (-90 + 144 * (k + 1)) * pi / 180
          for (s = 0; s < 30; s++) {
            f = s / 30
            sx[n] = rx(w / 4 + r * ((1 - f) * cos(a0) + f * cos(a1)))
            sy[n++] = ry(h / 2 + r * ((1 - f) * sin(a0) + f * sin(a1)))
          }
        }
        sx[n] = rx(w / 4 + r * cos(-pi / 2)); sy[n++] = ry(h / 2 + r * sin(-pi / 2))
        m = 0
        for (s = 0; s <= 120; s++) { cx[m] = rx(3 * w / 4 + r * cos(2 * pi * s / 120)); cy[m++] = ry(h / 2 + r * sin(2 * pi * s / 120)) }
        for (k = 0; k < n || k < m; k++) {
          if (k < n) { a = "7 " sx[k] " " sy[k]; la = sx[k] " " sy[k] } else a = "0 " la
          if (k < m) { b = "7 " cx[k] " " cy[k]; lb = cx[k] " " cy[k] } else b = "0 " lb
          print a, b
        }
        print "0 " la, "0 " lb
      }'
  }

  say "two users draw at once: a star on the left, a circle on the right"
  while read -r s1 x1 y1 s2 x2 y2; do
    frame "$s1" "$x1" "$y1" "$s2" "$x2" "$y2" >&3
    echo "wait 8" >&3
  done < <(figures)
  wait_for "$work/canvas.log" "^stroke 1" 30
  wait_for "$work/canvas.log" "second stroke 1" 30
  say "the first user drew $(grep -c '^stroke' "$work/canvas.log") stroke(s) with the X pointer," \
    "the second $(grep -c 'second stroke' "$work/canvas.log") through the second-user connection"
}

case $board in
  etpd | ps | psd | ui | ir | lt) draw_pen ;;
  irx | dvt) draw_touch ;;
esac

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
