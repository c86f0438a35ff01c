#!/usr/bin/env bash
# Builds with a sanitizer and runs the tests there:
#
#   scripts/sanitize.sh address|thread [CTEST ARGUMENTS...]
#
# address: AddressSanitizer + LeakSanitizer + UndefinedBehaviorSanitizer, in build-asan;
# thread:  ThreadSanitizer, in build-tsan. BUILD_DIR names another folder. Benchmarks are not
# built. Without CTest arguments every test runs.
#
# Every instrumented process (test programs, board-server, board-sim, the tools started by the
# end-to-end tests) writes its reports into BUILD/sanitizer-reports; a report there fails the run
# even when the test that started the process did not notice, and is printed at the end.
# Suppressions (tests/sanitizers/*.supp) name third-party libraries only. Options of your own in
# ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS or TSAN_OPTIONS come last and so win (for example
# TSAN_OPTIONS=halt_on_error=0 to see every race of a process, not only the first).
#
# The sanitizers slow the programs several times over, which the end-to-end tests' waits for
# windows and answers can feel: a failed test is run once more (CTest --repeat until-pass:2).
# Sanitizer reports are not retried away: a report from the first attempt stays in the folder
# and fails the run.
#
# Ends with CTest's summary line; the exit status is non-zero when a test failed or a report was
# written.
set -uo pipefail
kind=${1:-}
shift || true
top=$(cd "$(dirname "$0")/.." && pwd)
case "$kind" in
  address) build=${BUILD_DIR:-$top/build-asan} ;;
  thread) build=${BUILD_DIR:-$top/build-tsan} ;;
  *) echo "usage: $0 address|thread [ctest arguments]" >&2; exit 2 ;;
esac
supp=$top/tests/sanitizers
reports=$build/sanitizer-reports

common="halt_on_error=1:print_stacktrace=1:handle_abort=1"
export ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="$common:suppressions=$supp/ubsan.supp:log_path=$reports/ubsan:${UBSAN_OPTIONS:-}"
export TSAN_OPTIONS="$common:second_deadlock_stack=1:history_size=4:suppressions=$supp/tsan.supp:log_path=$reports/tsan:${TSAN_OPTIONS:-}"

# ThreadSanitizer's memory layout needs at most 28 bits of mmap randomisation (newer kernels
# default to more); lower it when allowed, else run without address randomisation.
wrap=()
if [ "$kind" = thread ]; then
  bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)
  if [ "$bits" -gt 28 ]; then
    sysctl -q -w vm.mmap_rnd_bits=28 >/dev/null 2>&1 || true
    bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)
    if [ "$bits" -gt 28 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
      wrap=(setarch "$(uname -m)" -R)
    fi
  fi
fi

show_reports() {
  local found=0 f
  for f in "$reports"/*; do
    [ -f "$f" ] || continue
    found=1
    echo "---- sanitizer report ${f#"$build"/}"
    head -n 80 "$f"
  done
  return $found
}

rm -rf "$reports"
mkdir -p "$reports"
echo "== $kind sanitizer: building in $build"
if ! BUILD_DIR=$build "${wrap[@]}" "$top/scripts/build.sh" -DBOARD_SANITIZE="$kind" \
    -DBOARD_BUILD_BENCHMARKS=OFF; then
  show_reports
  echo "$kind sanitizer: the build failed"
  exit 1
fi

echo "== $kind sanitizer: testing"
cd "$build" || exit 1
# Under either sanitizer an end-to-end test's programs take about a third of a core: two per core.
per_core=2
"${wrap[@]}" "$top/scripts/run-ctest.sh" "$build" "$per_core" --output-on-failure --timeout 600 \
  --repeat until-pass:2 "$@" 2>&1 | tee "$build/ctest-$kind.log"
rc=${PIPESTATUS[0]}
if ! show_reports; then
  echo "$kind sanitizer: reports were written (above)"
  rc=1
fi
# The closing lines are CTest's summary again, so that a reader of the tail sees the result.
grep -E '^[0-9]+% tests passed' "$build/ctest-$kind.log" | tail -n 1
exit "$rc"
