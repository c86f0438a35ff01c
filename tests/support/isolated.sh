#!/bin/sh
# Runs a test program in network and mount namespaces of its own: a private loopback (the local
# link's fixed UDP ports, the control port) and a private /tmp (single-instance locks, X server
# sockets), so that end-to-end tests can run side by side. Needs the right to create namespaces
# (root); CMake tries it once and otherwise runs those tests one at a time.
exec unshare --net --mount --propagation private sh -c \
  'ip link set lo up && mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"' isolated "$@"
