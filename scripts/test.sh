#!/usr/bin/env bash
# Runs every test: installs what is missing, then
#   1. builds with AddressSanitizer+UBSan (build-asan) and with ThreadSanitizer (build-tsan) and
#      runs all tests in each (scripts/sanitize.sh); any sanitizer report fails that suite;
#   2. builds the libFuzzer targets (build-fuzz) and runs each for BOARD_FUZZ_SECONDS (default 20)
#      with scripts/fuzz.sh; a crash, leak or sanitizer report fails that suite;
#   3. builds normally (build, or BUILD_DIR) and runs all tests there, last.
# Tests that need a display start their own Xvfb.
#
# BOARD_TEST_SANITIZERS=0 skips step 1 and BOARD_TEST_FUZZ=0 step 2, for a quick run on a
# developer's machine.
#
# The last line is CTest's summary of the normal suite when every suite passed, otherwise
# "N passed, N failed" over all suites. The exit status is non-zero when any suite failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" || exit 1

passed=0
failed=0
bad_suites=()
# Adds a suite's CTest summary ("...% tests passed, F tests failed out of N") to the totals; a
# suite that failed without failing tests (build error, sanitizer report) counts as one failure.
count() {
  local name=$1 rc=$2 log=$3 line n f
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  n=0 f=0
  if [ -n "$line" ]; then
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    n=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  fi
  if [ "$rc" -ne 0 ]; then
    bad_suites+=("$name")
    [ "$f" -eq 0 ] && f=1
  fi
  passed=$((passed + n - (f > n ? n : f)))
  failed=$((failed + f))
}

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Wall time of each stage, printed before the summary so that CI time can be watched as it grows.
stage_times=()
stage_start=0
stage_done() {
  local took=$((SECONDS - stage_start))
  stage_times+=("$(printf '%-22s %3d min %02d s' "$1" $((took / 60)) $((took % 60)))")
  stage_start=$SECONDS
}
stage_done "packages"

if [ "${BOARD_TEST_SANITIZERS:-1}" != 0 ]; then
  for kind in address thread; do
    # A BUILD_DIR of the caller names the normal build, not these.
    # The package test checks installation, not memory; the hundred-replug test checks that
    # nothing stays behind, which the leak checker sees in every test; the 200 kills during
    # configuration saves check the file on disk: all three run once, below.
    # Under ThreadSanitizer GTK starts so slowly that the keyboard-driven tool tests miss their
    # windows; the tools are single-threaded GUI programs, covered by the other two suites, and so
    # is the tools' picture loading (ArtTest), a minute and a half under ThreadSanitizer.
    skip='PlugCycle|KilledDuringSaves'
    [ "$kind" = thread ] && skip='PlugCycle|KilledDuringSaves|ArtTest\.|orient_tool_e2e|OrientTool\.|PenSetTool\.|SideKeyTool\.|ToolLocale'
    env -u BUILD_DIR "$top/scripts/sanitize.sh" "$kind" -LE packaging -E "$skip" 2>&1 |
      tee "$logs/$kind.log"
    count "$kind sanitizer" "${PIPESTATUS[0]}" "$logs/$kind.log"
    stage_done "$kind sanitizer suite"
  done
fi

if [ "${BOARD_TEST_FUZZ:-1}" != 0 ]; then
  "$top/scripts/fuzz.sh" all "${BOARD_FUZZ_SECONDS:-20}" 2>&1 | tee "$logs/fuzz.log"
  count "fuzzing" "${PIPESTATUS[0]}" "$logs/fuzz.log"
  stage_done "fuzzing"
fi

echo "== normal build"
normal_rc=0
if "$top/scripts/build.sh"; then
  # An end-to-end test's programs take about a fifth of a core here: three per core.
  "$top/scripts/run-ctest.sh" "${BUILD_DIR:-$top/build}" 3 --output-on-failure --timeout 300 2>&1 |
    tee "$logs/normal.log"
  normal_rc=${PIPESTATUS[0]}
else
  normal_rc=1
fi
: >>"$logs/normal.log"
count "normal" "$normal_rc" "$logs/normal.log"
stage_done "normal suite"

echo "== stage times"
printf '  %s\n' "${stage_times[@]}"

if [ ${#bad_suites[@]} -gt 0 ]; then
  echo "failed suites: ${bad_suites[*]}"
fi
summary=$(grep -E '^[0-9]+% tests passed' "$logs/normal.log" | tail -n 1)
if [ ${#bad_suites[@]} -eq 0 ] && [ -n "$summary" ]; then
  echo "$summary"
  exit 0
fi
echo "$passed passed, $failed failed"
exit 1
