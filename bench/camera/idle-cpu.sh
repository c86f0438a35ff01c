#!/usr/bin/env bash
# What an idle daemon costs with a camera board plugged in and a dark scene: CPU share of a core
# and wake-ups per second, per thread and in all, read from /proc/PID/task/*/schedstat (ns) and
# the threads' context-switch counts. Several servers (e.g. two builds) are measured in turns,
# ROUNDS times each, so that the shared machine's swings fall on all of them alike.
#
# Usage: bench/camera/idle-cpu.sh [-n ROUNDS] [-s SECONDS] [BOARD_SERVER ...]
#   (default: one round of 10 s with build/server/board-server; board-sim from build/sim)
# Run it on a private network namespace and /tmp (/work/isolate.sh or equivalent).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
rounds=1
seconds=10
while getopts "n:s:" opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    s) seconds=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
servers=("$@")
[ ${#servers[@]} -gt 0 ] || servers=("$top/build/server/board-server")
sim=${BOARD_SIM:-$top/build/sim/board-sim}

work=$(mktemp -d /tmp/cam-idle.XXXXXX)
pids=()
runs=0
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Sum of a field over the process's threads, and the per-thread lines "tid cpu_ns switches".
threads() {
  local pid=$1 t cpu sw
  for t in /proc/"$pid"/task/*; do
    cpu=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null) || continue
    sw=$(awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s}' "$t/status" 2>/dev/null) || continue
    echo "${t##*/} $cpu $sw"
  done
}

measure() {
  local server=$1 label=$2
  local dir=$work/run$((++runs))
  rm -rf "$dir"
  mkdir -p "$dir/Config"
  cp "$top/data/ETP/Config/config.xml" "$dir/Config/config.xml"
  sed -i "0,/<port num=\"[0-9]*\"/s//<port num=\"$((20000 + RANDOM % 20000))\"/" "$dir/Config/config.xml"
  local disp
  Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$dir/display" >/dev/null 2>&1 &
  local xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  disp=":$(tr -dc 0-9 <"$dir/display")"
  mkfifo "$dir/sim.in"
  "$sim" "$dir/board.sock" <"$dir/sim.in" >"$dir/sim.log" 2>&1 &
  local simpid=$!
  pids+=("$simpid")
  exec {simfd}>"$dir/sim.in"
  for _ in $(seq 100); do grep -q ready "$dir/sim.log" && break; sleep 0.1; done
  DISPLAY=$disp BOARD_DRIVER_HOME=$dir BOARD_WHITEBOARD_RUN=$dir/no-whiteboard \
    BOARD_SIM_SOCKET=$dir/board.sock BOARD_DRIVER_BOARDS=$top/tests/e2e/data/pen-boards.xml \
    "$server" >"$dir/server.log" 2>&1 &
  local server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 150); do grep -q connected "$dir/sim.log" && break; sleep 0.1; done
  echo "plug camera 1908:2311" >&$simfd
  echo "dark" >&$simfd
  for _ in $(seq 150); do grep -q "StyleLT" "$dir/server.log" && break; sleep 0.1; done
  grep -q "StyleLT" "$dir/server.log" || { echo "$label: the camera board was not taken" >&2; tail -n 20 "$dir/sim.log" "$dir/server.log" >&2; return 1; }
  sleep 3  # past the camera's tuning and background learning
  threads "$server_pid" >"$dir/before"
  local t0 t1
  t0=$(date +%s%N)
  sleep "$seconds"
  t1=$(date +%s%N)
  threads "$server_pid" >"$dir/after"
  # Per thread: CPU % of a core and wake-ups a second; busy threads only, then the total.
  join "$dir/before" "$dir/after" | awk -v ns=$((t1 - t0)) -v label="$label" '
    { cpu = ($4 - $2) / ns * 100; wake = ($5 - $3) / (ns / 1e9); tc += cpu; tw += wake
      if (cpu > 0.05 || wake > 5) printf "  %-28s thread %-8s %7.3f %% of a core %8.0f wake-ups/s\n", label, $1, cpu, wake }
    END { printf "%-30s all threads     %7.3f %% of a core %8.0f wake-ups/s\n", label, tc, tw }'
  echo "quit" >&$simfd
  exec {simfd}>&-
  kill "$server_pid" "$xvfb" 2>/dev/null || true
  wait "$server_pid" "$simpid" "$xvfb" 2>/dev/null || true
  pids=()
}

for r in $(seq "$rounds"); do
  for i in "${!servers[@]}"; do
    measure "${servers[$i]}" "round $r: $(basename "$(dirname "${servers[$i]}")")/$(basename "${servers[$i]}")"
  done
done
