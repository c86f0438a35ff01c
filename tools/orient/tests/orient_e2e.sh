#!/usr/bin/env bash
# orient-tool against the control-channel server with a pretend board, on the X display given:
# the choice dialog comes up, a second instance is turned away, Ctrl+Alt+I shows the web address,
# OK asks for 9 points, the tool stays through 8 advises, checks after the 9th and ends on Esc,
# and its leaving ends calibration mode; a tool showing its targets ends when the server goes away.
# Usage: orient_e2e.sh ORIENT_TOOL DEMO_SERVER ETP_BUILD_DIR
set -u
tool=$1 server=$2 etp=$3
# The tool's debug lines ("check: 4 targets") are what this script follows.
export BOARD_TRACE=all
work=$(mktemp -d)
trap 'kill $srv $t1 ${t2:-} 2>/dev/null; exec 7>&-; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- server:"; cat "$work/srv.out"; echo "--- tool:"; cat "$work/tool.out"; exit 1; }
# Polls a condition for up to $1 tenths of a second.
waitfor() { local n=$1; shift; while ((n-- > 0)); do eval "$@" && return 0; sleep 0.1; done; return 1; }
# Waits until the choice dialog is mapped and gives it the keyboard (no window manager does).
dialog() {
  waitfor 100 'xdotool search --onlyvisible --name "^(Tavix ET PS Drivers|Board calibration)$" >/dev/null 2>&1' || return 1
  xdotool search --onlyvisible --name "^(Tavix ET PS Drivers|Board calibration)$" | head -n1 | xargs -I{} xdotool windowfocus --sync {}
}

mkdir -p "$work/home/Config"
ln -s "$etp/Res" "$work/home/Res"
mkfifo "$work/srv.in"
for try in 1 2 3 4 5; do
  port=$((40000 + RANDOM % 20000))
  "$server" $port <"$work/srv.in" >"$work/srv.out" 2>&1 &
  srv=$!
  exec 7>"$work/srv.in"
  waitfor 50 'grep -q "ready\|cannot" "$work/srv.out"'
  grep -q ready "$work/srv.out" && break
  exec 7>&-; wait $srv
done
grep -q ready "$work/srv.out" || fail "server did not start"
cat >"$work/home/Config/config.xml" <<XML
<Config><Global><port num="$port"/><CurrentRun TYPE="ZynBoardWorkETPD"/></Global></Config>
XML

BOARD_DRIVER_HOME="$work/home" "$tool" >"$work/tool.out" 2>&1 &
t1=$!
dialog || fail "no choice dialog"

BOARD_DRIVER_HOME="$work/home" "$tool" >/dev/null 2>&1 &
t2=$!
waitfor 100 'xdotool search --onlyvisible --pid $t2 >/dev/null 2>&1' || fail "second instance shows no message"
kill $t2; wait $t2 2>/dev/null; unset t2
kill -0 $t1 2>/dev/null || fail "first instance ended"
# The first keeps its connection: the second never reached the server.

# Ctrl+Alt+I shows the web address in a message box of its own; Return closes it.
shown() { xdotool search --onlyvisible --pid $t1 2>/dev/null | wc -l; }
before=$(shown)
xdotool key ctrl+alt+i
waitfor 100 '[ $(shown) -gt $before ]' || fail "Ctrl+Alt+I showed nothing"
xdotool key Return
waitfor 100 '[ $(shown) -eq $before ]' || fail "message box did not close"

dialog || fail "choice dialog gone"
xdotool key Return
waitfor 100 'grep -q "command 1 9" "$work/srv.out"' || fail "OK did not ask for 9 points"
for i in 1 2 3 4 5 6 7 8; do echo fin >&7; done
sleep 1
kill -0 $t1 2>/dev/null || fail "tool ended before the last point"
echo fin >&7
# After the last point the tool checks the calibration; Esc leaves it.
waitfor 100 'grep -q "check: 4 targets" "$work/tool.out"' || fail "no check after the last point"
kill -0 $t1 2>/dev/null || fail "tool ended instead of checking"
xdotool search --onlyvisible --pid $t1 | tail -n1 | xargs -I{} xdotool windowfocus --sync {} key Escape
waitfor 100 '! kill -0 $t1 2>/dev/null' || fail "tool did not end on Esc in the check"
wait $t1; rc=$?
[ $rc -eq 0 ] || fail "tool exit code $rc"
waitfor 50 'grep -q "command 6 0" "$work/srv.out"' || fail "leaving did not end calibration mode"

BOARD_DRIVER_HOME="$work/home" "$tool" >>"$work/tool.out" 2>&1 &
t1=$!
dialog || fail "no second dialog"
xdotool key Return
waitfor 100 '[ $(grep -c "command 1 9" "$work/srv.out") -eq 2 ]' || fail "second run not started"
echo quit >&7
wait $srv
waitfor 100 '! kill -0 $t1 2>/dev/null' || fail "tool did not end with the server"
echo "orient e2e: 1 passed, 0 failed"
