#!/usr/bin/env bash
# Runs a command under a private Xvfb on a free display; the server ends with the command.
# Usage: with-xvfb.sh [-s WxH] COMMAND ARGS...
set -u
size=1920x1080
if [ "${1:-}" = "-s" ]; then size=$2; shift 2; fi
work=$(mktemp -d /tmp/with-xvfb.XXXXXX) || exit 1
fifo=$work/fd
mkfifo "$fifo"
# -noreset: a client that probes the display (connect, disconnect) while it is the only one
# would otherwise reset the server under its own next connection.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -ac -noreset 3>"$fifo" >"$work/log" 2>&1 &
xpid=$!
read -r -t 20 disp <"$fifo"
if [ -z "${disp:-}" ]; then
  echo "with-xvfb: Xvfb did not start; its last words:" >&2
  tail -n 8 "$work/log" >&2
  kill "$xpid" 2>/dev/null
  rm -rf "$work"
  exit 1
fi
export DISPLAY=":$disp"
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
rm -rf "$work"
exit $rc
