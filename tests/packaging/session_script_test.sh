#!/usr/bin/env bash
# The autostart entry's session script, with a pretend systemctl and a pretend board-server:
# with a systemd user manager it only starts the user unit (never the daemon itself), honours a
# disabled or masked unit, and without one runs the daemon with its log in ~/.cache, restarts it
# after a crash, gives up after repeated quick failures, does not restart a refused start-up, and
# ends the daemon when the session ends it.
# Usage: session_script_test.sh TEMPLATE (board-server-session.in)
set -u
template=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
failed=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if eval "$@"; then echo "ok   $name"; else echo "FAIL $name"; failed=1; fi
}

mkdir -p "$work/bin" "$work/home"
script=$work/board-server-session
sed "s#@BOARD_SERVER@#$work/board-server#" "$template" >"$script"
chmod +x "$script"

# Pretend systemctl: behaviour from files, every call recorded.
cat >"$work/bin/systemctl" <<EOF
#!/bin/sh
echo "\$*" >>"$work/systemctl.calls"
case "\$*" in
  "--user show-environment") [ -f "$work/manager" ] ;;
  "--user is-enabled board-server.service") cat "$work/state"; [ "\$(cat "$work/state")" = enabled ] ;;
  *) exit 0 ;;
esac
EOF
# Pretend daemon: records each start, then does what $work/mode says.
cat >"$work/board-server" <<EOF
#!/bin/sh
echo started >>"$work/server.calls"
echo "port 4869"
case "\$(cat "$work/mode")" in
  crash) exit 3 ;;
  refuse) exit 255 ;;
  crash-once) echo ok >"$work/mode"; exit 3 ;;
  ok) exit 0 ;;
  stay) trap 'echo terminated >>"$work/server.calls"; exit 0' TERM; while [ -d "$work" ]; do sleep 0.1; done ;;
esac
EOF
chmod +x "$work/bin/systemctl" "$work/board-server"

run() {  # run: the script in a clean session environment; exit code in $rc
  rm -f "$work/systemctl.calls" "$work/server.calls"
  env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" DISPLAY=:7 \
    BOARD_SESSION_RESTART_DELAY=0 "$script" >/dev/null 2>&1
  rc=$?
}
calls() { cat "$work/$1.calls" 2>/dev/null; }
starts() { calls server | grep -c started; }

touch "$work/manager"
echo enabled >"$work/state"
run
check "user manager: the unit is started" '[ $rc = 0 ] && calls systemctl | grep -qx -e "--user start board-server.service"'
check "user manager: the display goes to the manager" 'calls systemctl | grep -q "import-environment DISPLAY"'
check "user manager: no daemon of its own" '[ $(starts) = 0 ]'
for state in disabled masked; do
  echo $state >"$work/state"
  run
  check "user manager, unit $state: nothing started" \
    '[ $rc = 0 ] && [ $(starts) = 0 ] && ! calls systemctl | grep -q start'
done

rm -f "$work/manager"
log=$work/home/.cache/BoardDriver/board-server.log
echo ok >"$work/mode"
run
check "no manager: the daemon runs, its output in the log" '[ $rc = 0 ] && [ $(starts) = 1 ] && grep -q "port 4869" "$log"'
echo crash-once >"$work/mode"
run
check "no manager: a crashed daemon is started again" '[ $rc = 0 ] && [ $(starts) = 2 ] && grep -q "exit 3; starting it again" "$log"'
check "no manager: the previous log is kept" '[ -f "$log.old" ]'
echo crash >"$work/mode"
run
check "no manager: gives up after 5 quick failures" '[ $rc = 1 ] && [ $(starts) = 5 ] && grep -q "giving up" "$log"'
echo refuse >"$work/mode"
run
check "no manager: a refused start-up is not repeated" '[ $rc = 1 ] && [ $(starts) = 1 ]'

echo stay >"$work/mode"
rm -f "$work/server.calls"
env -i HOME="$work/home" PATH="$work/bin:/usr/bin:/bin" "$script" >/dev/null 2>&1 &
pid=$!
for i in $(seq 50); do [ "$(starts)" = 1 ] && break; sleep 0.1; done
sleep 0.3
kill -TERM $pid
for i in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
wait $pid
rc=$?
pid=
check "session end: the daemon is ended with the script" \
  '[ $rc = 0 ] && calls server | grep -q terminated'

[ $failed = 0 ] && echo "session script: passed"
exit $failed
