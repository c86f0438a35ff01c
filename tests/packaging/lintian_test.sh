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
