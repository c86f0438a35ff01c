#!/usr/bin/env bash
# Debian's package checker on the package cpack builds: any error or warning fails (an override
# in the package, with its reason, is the way to accept a tag that cannot be fixed).
# Usage: lintian_test.sh BUILD_DIR
set -u
build=$1
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (scripts/install-deps.sh)"; exit 1; }
work=$(mktemp -d /tmp/board-lintian.XXXXXX)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work") >"$work/cpack.out" 2>&1 || { cat "$work/cpack.out"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/board-driver_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no package in $work"; exit 1; }
# (lintian warns on standard error when run as root; that is not about the package.)
lintian --fail-on error,warning --display-level ">=warning" "$deb" >"$work/lintian.out" 2>"$work/lintian.err"
rc=$?
cat "$work/lintian.out"
tags=$(grep -cE '^[EW]: ' "$work/lintian.out")
if [ $rc != 0 ] || [ "$tags" != 0 ]; then
  grep -v "root privileges" "$work/lintian.err"
  echo "FAIL: lintian reports $tags error/warning tag(s) (exit $rc) on $(basename "$deb")"
  exit 1
fi
echo "lintian: no errors, no warnings on $(basename "$deb")"

# What lintian cannot know about this package.
fail=0
problem() { echo "FAIL: $*"; fail=1; }
dpkg-deb -c "$deb" >"$work/contents"
dpkg-deb -e "$deb" "$work/control"
# The administrator's catalogue folder: root's, 0755, holding no catalogue file of its own.
grep -qE '^drwxr-xr-x root/root .* \./etc/BoardDriver/boards\.d/$' "$work/contents" ||
  problem "no folder /etc/BoardDriver/boards.d (root, 0755): $(grep boards.d "$work/contents")"
grep -E '\./etc/BoardDriver/boards\.d/.*\.xml$' "$work/contents" &&
  problem "the package ships a catalogue file in /etc/BoardDriver/boards.d"
grep -qx /etc/BoardDriver/boards.d/README "$work/control/conffiles" ||
  problem "/etc/BoardDriver/boards.d/README is no conffile"
# Boards already plugged in get the new rule's access, camera boards (video devices) too.
for subsystem in hidraw tty video4linux; do
  tr -d '\\\n' <"$work/control/postinst" | grep -q "udevadm trigger[^|]*--subsystem-match=$subsystem" ||
    problem "postinst does not trigger udev for $subsystem devices"
done
[ $fail = 0 ] || exit 1
echo "package contents: catalogue folder and udev trigger as expected"
