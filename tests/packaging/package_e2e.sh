#!/usr/bin/env bash
# The Debian package on a real machine, as root: build it with cpack, install it, check what it
# put where (programs, data, udev rule, session start, menu entries, the machine's configuration),
# then two ordinary users in turn run the INSTALLED board-server under Xvfb with a simulated board:
# the first through the autostart entry's session script (no systemd user manager here, so the
# script runs the daemon itself and logs to ~/.cache), calibrating 4 points over the control
# channel; the second through the user unit's ExecStart, finding that calibration in force (a touch
# lands on the target pixel) and calibrating again, which replaces the first user's file. Finally
# the package is purged and must leave nothing behind.
# Usage: package_e2e.sh BUILD_DIR BOARD_SIM IPC_PROBE
# Exit 77 (skipped) when not root or when the package is installed already.
set -u
build=$1 sim_bin=$2 probe_bin=$3
pkg=board-driver
share=/usr/share/BoardDriver
etp=$share/ETP
state=/var/lib/BoardDriver
config=$state/Config/config.xml
wants=/etc/systemd/user/graphical-session.target.wants/board-server.service

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: installs a Debian package and adds users: run as root (e.g. on the CI machine)"
  exit 77
fi
for tool in dpkg dpkg-deb cpack useradd userdel runuser Xvfb xdotool desktop-file-validate; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
if dpkg-query -W -f='${Status}' $pkg 2>/dev/null | grep -q "installed"; then
  echo "SKIP: $pkg is installed on this machine already; the test would remove it"
  exit 77
fi

work=$(mktemp -d /tmp/board-pkg.XXXXXX)
chmod 755 "$work"
users=() pids=() xpid= installed=0
log() { echo "== $*"; }
# dpkg, waiting up to a minute while another dpkg or apt holds its lock.
dpkg_run() {
  local i out
  for i in $(seq 60); do
    out=$(dpkg "$@" 2>&1) && return 0
    case "$out" in *lock*) sleep 1 ;; *) break ;; esac
  done
  echo "$out"
  return 1
}
cleanup() {
  exec 7>&-
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for u in "${users[@]}"; do
    for p in $(user_procs "$u"); do kill -9 "$p" 2>/dev/null; done
  done
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  [ $installed = 1 ] && dpkg_run --purge $pkg >/dev/null
  for u in "${users[@]}"; do userdel -r "$u" >/dev/null 2>&1; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out /home/"${users[0]:-none}"/.cache/BoardDriver/board-server.log; do
    [ -f "$f" ] && { echo "--- $f:"; grep -v "^write" "$f" | tail -n 40; }
  done
  exit 1
}
# Polls a condition for up to $1 tenths of a second.
waitfor() { local _tries=$1; shift; while ((_tries-- > 0)); do eval "$@" && return 0; sleep 0.1; done; return 1; }
# Process ids owned by a user (only users this test made).
user_procs() {
  local uid p
  uid=$(id -u "$1" 2>/dev/null) || return 0
  for p in /proc/[0-9]*; do
    [ "$(stat -c %u "$p" 2>/dev/null)" = "$uid" ] && echo "${p#/proc/}"
  done
}

# ---------------------------------------------------------------------------------------------
log "building the package"
(cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.out" 2>&1 || fail "cpack failed"
deb=$(ls "$work"/pkg/${pkg}_*.deb 2>/dev/null | head -n 1)
[ -f "$deb" ] || fail "no .deb made"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
dpkg-deb -c "$deb" | awk '$6 ~ /^\.\/usr\/bin\/./ {print $6}' | sort >"$work/bin"
printf '%s\n' ./usr/bin/board-ctl ./usr/bin/board-server ./usr/bin/board-sim ./usr/bin/camera-view \
  ./usr/bin/frame-setup ./usr/bin/orient-tool ./usr/bin/penset-tool ./usr/bin/sidekey-tool >"$work/bin.want"
diff "$work/bin.want" "$work/bin" >/dev/null || fail "programs on the PATH: $(tr '\n' ' ' <"$work/bin")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwxgtk3.2 libwxbase3.2 libtinyxml2 libudev1 libv4l-0 libxtst6 libx11-6 libevdev2 libc6; do
  case "$depends" in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
dpkg-deb -e "$deb" "$work/control"
grep -qx /etc/xdg/autostart/board-server.desktop "$work/control/conffiles" ||
  fail "the autostart entry is no conffile"

log "installing $(basename "$deb")"
installed=1
dpkg_run -i "$deb" >"$work/dpkg.out" || fail "dpkg -i failed: $(cat "$work/dpkg.out")"

log "checking the installed files"
[ "$(stat -c '%a %U:%G' /etc/BoardDriver/boards.d 2>&1)" = "755 root:root" ] ||
  fail "/etc/BoardDriver/boards.d: $(stat -c '%a %U:%G' /etc/BoardDriver/boards.d 2>&1)"
for p in board-server orient-tool penset-tool sidekey-tool board-sim; do
  [ "$(command -v $p)" = /usr/bin/$p ] || fail "$p is not on the PATH"
  [ "$(man -w "$p" 2>&1)" = /usr/share/man/man1/$p.1.gz ] || fail "man -w $p: $(man -w "$p" 2>&1)"
done
for f in changelog.gz copyright; do
  [ -s /usr/share/doc/$pkg/$f ] || fail "/usr/share/doc/$pkg/$f missing"
done
# The page an administrator reads, rendered as man shows it.
page=$(MANPAGER=cat MANWIDTH=100 man board-server 2>&1)
for section in OPTIONS ENVIRONMENT FILES "CONTROL CHANNEL" "LOCAL LINK" LOGS "EXIT STATUS"; do
  grep -q "^$section" <<<"$page" || fail "man board-server has no $section section: $page"
done
for f in Res/Orient.png Res/Logo.bmp Res/orient_res/S4.bmp Res/ETPanSet.png Res/Sidekey.ico \
    "Res/penset_res/Save.bmp" LANG/en_US/BoardDriver.mo LANG/en_US/en_US/BoardDriver.mo; do
  [ -s "$etp/$f" ] || fail "$etp/$f missing"
done
[ "$(readlink "$etp/Config")" = "$state/Config" ] || fail "$etp/Config is not a link to $state/Config"
[ "$(stat -c %a "$state/Config")" = 777 ] || fail "$state/Config mode $(stat -c %a "$state/Config")"
[ "$(stat -c %a "$config")" = 666 ] || fail "$config mode $(stat -c %a "$config")"
cmp -s "$config" "$share/config.default.xml" || fail "$config is not the default"
writable=$(find "$share" /usr/bin /usr/libexec/board-driver ! -type l -perm /022 2>/dev/null)
[ -z "$writable" ] || fail "writable by others: $writable"
[ "$(readlink "$wants")" = /usr/lib/systemd/user/board-server.service ] ||
  fail "the user unit is not enabled for graphical sessions"

log "checking the udev rule"
rules=$(grep -l uaccess /usr/lib/udev/rules.d/*board* /lib/udev/rules.d/*board* 2>/dev/null | head -n 1)
[ -n "$rules" ] || fail "no udev rule installed"
num=$(basename "$rules" | sed -n 's/^\([0-9][0-9]\)-.*/\1/p')
[ -n "$num" ] && [ "$num" -lt 73 ] || fail "$rules must sort before 73-seat-late.rules"
# Every line a rule of KEY[{attr}]OP"value" pairs joined by ", "; the two boards' nodes tagged.
awk '
  /^[ \t]*(#|$)/ { next }
  {
    n = split($0, part, /, /)
    for (i = 1; i <= n; i++)
      if (part[i] !~ /^(SUBSYSTEM|KERNEL|ACTION|ATTRS\{id(Vendor|Product)\}|TAG|ENV\{[A-Z_]+\})(==|!=|\+=|=)"[^"]*"$/) {
        print "bad pair at line " NR ": " part[i]; bad = 1
      }
    rule = $0
    if (rule ~ /SUBSYSTEM=="hidraw"/ && rule ~ /ATTRS\{idVendor\}=="1314"/ && rule ~ /ATTRS\{idProduct\}=="1001"/ && rule ~ /TAG\+="uaccess"/) hid = 1
    if (rule ~ /SUBSYSTEM=="tty"/ && rule ~ /ATTRS\{idVendor\}=="10c4"/ && rule ~ /ATTRS\{idProduct\}=="1320"/ && rule ~ /TAG\+="uaccess"/) tty = 1
  }
  END {
    if (!hid) print "no uaccess rule for the HID board 1314:1001 (hidraw)"
    if (!tty) print "no uaccess rule for the CP210x board 10c4:1320 (tty)"
    exit (bad || !hid || !tty)
  }' "$rules" >"$work/udev.out" || fail "udev rule: $(cat "$work/udev.out")"
if command -v udevadm >/dev/null && udevadm verify --help >/dev/null 2>&1; then
  udevadm verify "$rules" >"$work/udev.out" 2>&1 || fail "udevadm verify: $(cat "$work/udev.out")"
fi
# /dev/uinput for the active session's user (the board's pointer on Wayland), nobody else, and
# its module at boot.
uinput_rule=/usr/lib/udev/rules.d/71-board-driver-uinput.rules
[ "$(grep -v '^[[:space:]]*#' "$uinput_rule" | grep -c .)" = 1 ] &&
  grep -qx 'KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess", OPTIONS+="static_node=uinput"' "$uinput_rule" ||
  fail "$uinput_rule is not the one uaccess rule for /dev/uinput"
grep -qx uinput /usr/lib/modules-load.d/board-driver.conf || fail "the uinput module is not loaded at boot"

log "checking the desktop entries"
auto=/etc/xdg/autostart/board-server.desktop
for f in /usr/share/applications/board-driver-{orient,penset,sidekey}.desktop $auto; do
  desktop-file-validate "$f" >"$work/dfv.out" 2>&1 || fail "desktop-file-validate $f: $(cat "$work/dfv.out")"
done
for f in /usr/share/applications/board-driver-{orient,penset,sidekey}.desktop; do
  exe=$(sed -n 's/^Exec=//p' "$f") icon=$(sed -n 's/^Icon=//p' "$f")
  [ -x "/usr/bin/$exe" ] || fail "$f runs $exe, which is not installed"
  for size in 48 64 128; do
    png=/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
    # PNG signature, then the width and height of the IHDR chunk.
    head=$(od -An -tx1 -N24 "$png" 2>/dev/null | tr -d ' \n')
    [ "${head:0:16}" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    [ $((16#${head:32:8})) = $size ] && [ $((16#${head:40:8})) = $size ] || fail "$png is not $size px"
  done
done
session=$(sed -n 's/^Exec=//p' $auto)
[ -x "$session" ] || fail "autostart runs $session, which is not installed"
unit=/usr/lib/systemd/user/board-server.service
for line in PartOf=graphical-session.target After=graphical-session.target \
    WantedBy=graphical-session.target Restart=on-failure ExecStart=/usr/bin/board-server; do
  grep -qx "$line" $unit || fail "$unit lacks $line"
done
if command -v systemd-analyze >/dev/null; then
  # Offline syntax check; it warns (without failing) about unknown keys, so read what it says.
  timeout 30 systemd-analyze verify $unit >"$work/sa.out" 2>&1
  grep -q "board-server.service" "$work/sa.out" && fail "systemd-analyze verify: $(cat "$work/sa.out")"
fi

# ---------------------------------------------------------------------------------------------
log "starting Xvfb and the simulated board"
mkfifo "$work/xfd"
# -noreset: board-server probes the display (opens and closes a connection) just before the
# toolkit connects; with no other client that close makes Xvfb reset, and a connection made
# during the reset fails ("Unable to initialize GTK+", about one start in ten).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ac -noreset 3>"$work/xfd" >/dev/null 2>&1 &
xpid=$!
read -r -t 20 disp <"$work/xfd" || fail "Xvfb did not start"
export DISPLAY=:$disp
sock=$work/board.sock
mkfifo "$work/sim.in"
(umask 000; exec "$sim_bin" "$sock") <"$work/sim.in" >"$work/sim.out" 2>&1 &
pids+=($!)
exec 7>"$work/sim.in"
waitfor 50 'grep -q ready "$work/sim.out"' || fail "board-sim did not start"

# A control port nobody listens on, written into the machine's file in place (mode kept).
port=
for try in 1 2 3 4 5 6 7 8 9 10; do
  p=$((30000 + RANDOM % 30000))
  grep -qi ":$(printf %04X $p) .* 0A " /proc/net/tcp /proc/net/tcp6 2>/dev/null || { port=$p; break; }
done
sed "s/<port num=\"[0-9]*\"/<port num=\"$port\"/" "$config" >"$work/config.new"
cat "$work/config.new" >"$config"

# One 8-byte report of pen 1: status, raw X, raw Y (16384 - 14-bit value, 7 bits per byte).
report() {
  local status=$1 vx=$((16384 - $2)) vy=$((16384 - $3)) b c i
  b=(0xEE 0x00 "$status" $((vx >> 7)) $((vx & 127)) $((vy >> 7)) $((vy & 127)))
  c=0; for i in "${b[@]}"; do c=$((c ^ i)); done
  printf 'report'; for i in "${b[@]}" $c; do printf ' %02X' $((i)); done; echo
}
# Runs a 4-point calibration with the given raw points (dot0..dot3, column by column).
calibrate() {
  local out=$work/probe-$1.out i k n x y
  shift
  local pts=("$@")
  "$probe_bin" $port Orient 4 >"$out" 2>&1 &
  pids+=($!)
  waitfor 100 'grep -q "^start" "$out"' || fail "no answer to the start-advise"
  grep -q "start 1" "$out" || fail "calibration refused: $(cat "$out")"
  for i in 0 1 2 3; do
    x=${pts[i * 2]} y=${pts[i * 2 + 1]}
    for k in $(seq 19); do report 0x81 $x $y >&7; done
    report 0x83 $x $y >&7
    n=$((i + 1))
    waitfor 100 '[ $(grep -c "^advise" "$out") -ge $n ]' || fail "target $i: no advise (fin)"
  done
}
# Presses at a raw point and reads where the X pointer went.
pointer_at() {
  local k
  for k in 1 2 3 4 5; do report 0x81 $1 $2 >&7; done
  echo "wait 300" >&7
  sleep 0.6
  xdotool getmouselocation | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p'
  report 0x83 $1 $2 >&7
}
near() { local d=$(($1 - $2)); [ ${d#-} -le 2 ]; }
stop_pid() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null
  waitfor 100 '! kill -0 $pid 2>/dev/null' || fail "pid $pid did not stop"
}

t1=bdpkg1$$ t2=bdpkg2$$
for u in $t1 $t2; do
  useradd -m -s /bin/sh "$u" || fail "useradd $u"
  users+=("$u")
done
as_user() {  # as_user USER PIDFILE PROGRAM: starts PROGRAM as USER in a clean environment
  runuser -u "$1" -- env -i HOME=/home/$1 USER=$1 LOGNAME=$1 PATH=/usr/bin:/bin LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" BOARD_SIM_SOCKET="$sock" sh -c 'echo $$ >"$0"; exec "$1"' "$2" "$3" \
    >"$work/$1.out" 2>&1 &
  pids+=($!)
}

# ---------------------------------------------------------------------------------------------
log "first teacher: daemon from the autostart entry, 4-point calibration"
mkdir "$work/run" && chmod 1777 "$work/run"
as_user $t1 "$work/run/t1.pid" "$session"
t1log=/home/$t1/.cache/BoardDriver/board-server.log
waitfor 150 'grep -q "port $port" "$t1log" 2>/dev/null' || fail "daemon of $t1 did not start (log $t1log)"
waitfor 100 'grep -q connected "$work/sim.out"' || fail "daemon did not reach the simulated board"
echo "plug hid" >&7
waitfor 100 'grep -q "type 20" "$t1log"' || fail "board not taken up"
waitfor 100 'grep -q "TYPE=\"ZynBoardWorkETPD\"" "$config"' || fail "style not published"
calibrate t1 3000 2000 3000 14000 12000 2000 12000 14000
waitfor 50 'grep -q "dot3=\"(12000.000000,14000.000000)\"" "$config"' || fail "calibration not saved"
grep -q 'dotNum="4"' "$config" || fail "dotNum not 4"
[ "$(stat -c %U:%a "$config")" = "$t1:666" ] || fail "after $t1's save: $(stat -c %U:%a "$config")"
stop_pid "$(cat "$work/run/t1.pid")"
[ -z "$(user_procs $t1)" ] || fail "processes of $t1 left after stopping the session script"

log "reinstalling (an upgrade keeps the machine's configuration and an administrator's disable)"
rm -f "$wants"
dpkg_run -i "$deb" >"$work/dpkg.out" || fail "dpkg -i again failed: $(cat "$work/dpkg.out")"
grep -q 'dot3="(12000.000000,14000.000000)"' "$config" || fail "reinstalling replaced the configuration"
[ "$(stat -c %U:%a "$config")" = "$t1:666" ] || fail "after reinstalling: $(stat -c %U:%a "$config")"
[ -e "$wants" ] || [ -L "$wants" ] && fail "reinstalling enabled the user unit again"
ln -s "$unit" "$wants"

log "second teacher: daemon from the user unit, calibration in force, new calibration"
exec_start=$(sed -n 's/^ExecStart=//p' $unit)
as_user $t2 "$work/run/t2.pid" "$exec_start"
waitfor 150 'grep -q "port $port" "$work/$t2.out"' || fail "daemon of $t2 did not start"
waitfor 100 '[ $(grep -c "^connected" "$work/sim.out") -ge 2 ]' || fail "second daemon did not reach the board"
echo "plug hid" >&7
waitfor 100 'grep -q "type 20" "$work/$t2.out"' || fail "board not taken up by $t2"
sleep 0.5
# Targets of a 1024 x 768 screen: 4 % and 96 % of each side, truncated.
read -r x y <<<"$(pointer_at 12000 14000)"
log "touch at raw (12000,14000): pointer at ($x,$y)"
near "${x:-0}" 983 && near "${y:-0}" 737 || fail "touch at dot3 went to ($x,$y), not (983,737)"
read -r x y <<<"$(pointer_at 7500 8000)"
log "touch at raw (7500,8000): pointer at ($x,$y)"
near "${x:-0}" 511 && near "${y:-0}" 383 || fail "touch at the middle went to ($x,$y), not (511,383)"
calibrate t2 1000 1500 1000 15000 15500 1500 15500 15000
waitfor 50 'grep -q "dot3=\"(15500.000000,15000.000000)\"" "$config"' || fail "$t2's calibration not saved"
[ "$(stat -c %U:%a "$config")" = "$t2:666" ] || fail "after $t2's save: $(stat -c %U:%a "$config")"
[ -z "$(ls "$state/Config" | grep -v '^config\.xml$')" ] || fail "left in $state/Config: $(ls "$state/Config")"
stop_pid "$(cat "$work/run/t2.pid")"

# ---------------------------------------------------------------------------------------------
log "removing, then purging"
dpkg_run -r $pkg >"$work/dpkg.out" || fail "dpkg -r failed: $(cat "$work/dpkg.out")"
[ -e /usr/bin/board-server ] && fail "board-server left after removing"
grep -q 'dot3="(15500.000000,15000.000000)"' "$config" || fail "removing (not purging) lost the configuration"
dpkg_run --purge $pkg >"$work/dpkg.out" || fail "dpkg --purge failed: $(cat "$work/dpkg.out")"
installed=0
for p in $share $state /usr/bin/board-server $wants $auto $unit /usr/libexec/board-driver; do
  [ -e "$p" ] || [ -L "$p" ] && fail "$p left after purge"
done
echo "package e2e: passed"
