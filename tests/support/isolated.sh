#!/bin/sh
# Runs a test program in network and mount namespaces of its own: a private loopback (the local
# link's fixed UDP ports, the control port) and a private /tmp (single-instance locks, X server
# sockets), so that end-to-end tests can run side by side. Needs the right to create namespaces
# (root); CMake tries it once and otherwise runs those tests one at a time.
# A checkout or build below /tmp (the folder the test runs in) is parked on /mnt, inside these
# namespaces only, and moved back into the private /tmp, so that a clone there runs its tests
# side by side too.
exec unshare --net --mount --propagation private sh -c '
  ip link set lo up || exit 1
  keep=
  case $PWD in /tmp/?*) rest=${PWD#/tmp/}; keep=/tmp/${rest%%/*} ;; esac
  if [ -n "$keep" ]; then mount --bind "$keep" /mnt || exit 1; fi
  mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
  if [ -n "$keep" ]; then mkdir -p "$keep" && mount --move /mnt "$keep" || exit 1; fi
  cd "$PWD" || exit 1
  exec "$@"' isolated "$@"
