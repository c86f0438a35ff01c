#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, runs CTest (tests that need a display start
# their own Xvfb). Ends with CTest's summary; the exit status is CTest's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
ctest --output-on-failure -j"$(nproc)" --timeout 300
