#!/bin/sh
# Runs a test program in network and mount namespaces of its own: a private loopback (the local
# link's fixed UDP ports, the control port) and a private /tmp (single-instance locks, X server
# sockets), so that end-to-end tests can run side by side. Needs the right to create namespaces
# (root); CMake tries it once and otherwise runs those tests one at a time.
# The X server run as root compiles its keymap into /var/lib/xkb, in a file named by its display
# number: the servers of side-by-side tests all have display 0, so each namespace gets a folder of
# its own there too (otherwise one server now and then reads another's half-written keymap and
# ends at start).
# A checkout or build below /tmp (the folder the test runs in) is parked on /mnt, inside these
# namespaces only, and moved back into the private /tmp, so that a clone there runs its tests
# side by side too.
exec unshare --net --mount --propagation private sh -c '
  ip link set lo up || exit 1
  keep=
  case $PWD in /tmp/?*) rest=${PWD#/tmp/}; keep=/tmp/${rest%%/*} ;; esac
  if [ -n "$keep" ]; then mount --bind "$keep" /mnt || exit 1; fi
  mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
  if [ -d /var/lib/xkb ]; then mount -t tmpfs tmpfs /var/lib/xkb || exit 1; fi
  if [ -n "$keep" ]; then mkdir -p "$keep" && mount --move /mnt "$keep" || exit 1; fi
  cd "$PWD" || exit 1
  exec "$@"' isolated "$@"
