#!/usr/bin/env bash
# Runs CTest in a build folder with the machine shared out between the tests:
#
#   scripts/run-ctest.sh BUILD_DIR E2E_PER_CORE [CTEST ARGUMENTS...]
#
# E2E_PER_CORE 0 runs one test of any kind per core.
# A test that computes claims a core (resource "cpus", one slot per core). An end-to-end test
# spends most of its time waiting on the programs it started (Xvfb, board-server, board-sim),
# about a fifth of a core in the normal build and a third under a sanitizer; it claims one of
# E2E_PER_CORE slots per core (resource "e2e") instead, so that several run beside the unit tests.
# The claims are set where the tests are declared (RESOURCE_GROUPS); plain `ctest -jN` ignores
# them and runs N tests of any kind.
set -uo pipefail
build=${1:?usage: $0 BUILD_DIR E2E_PER_CORE [ctest arguments]}
per_core=${2:?usage: $0 BUILD_DIR E2E_PER_CORE [ctest arguments]}
shift 2
build=$(cd "$build" && pwd) || exit 1
cores=$(nproc)
if [ "$per_core" = 0 ]; then
  # No sharing: one test of any kind per core.
  cd "$build"
  exec ctest -j"$cores" "$@"
fi
e2e=$((cores * per_core))
spec=$build/ctest-resources.json
cat >"$spec" <<JSON
{
  "version": {"major": 1, "minor": 0},
  "local": [{
    "cpus": [{"id": "0", "slots": $cores}],
    "e2e": [{"id": "0", "slots": $e2e}]
  }]
}
JSON
cd "$build"
# The parallel level leaves room for the few tests that claim nothing.
exec ctest --resource-spec-file "$spec" -j"$((cores + e2e + 1))" "$@"
