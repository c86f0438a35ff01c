#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UBSan, in build-fuzz or FUZZ_BUILD_DIR)
# and runs them:
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
#
# TARGET is one of fuzz/corpus/*: styles, image, config, link, ipcwire, simscript, catalog
# (default: all, one after the other, the device decoders first); SECONDS of fuzzing each
# (default 20; `all 600` is the long campaign, ten minutes a target). Each target first replays
# its checked-in seeds and regression inputs (fuzz/corpus/TARGET, fuzz/regressions/TARGET), then
# fuzzes from them; what it learns goes to BUILD/corpus/TARGET (not checked in). A crash, leak, sanitizer report or a
# unit slower than 10 s stops that target and fails the run; the input is left in BUILD/crashes.
# Add it to fuzz/regressions/TARGET with the fix.
#
# The last lines give, per target, executions per second and executions in all, the counts a
# target prints at exit ("fuzz-count:" lines, such as the styles target's per-style counts) and,
# for the device decoders, the edges reached in each of their classes' source files (from
# libFuzzer's -print_coverage, which costs nothing until the exit).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
target=${1:-all}
seconds=${2:-20}

# What a USB device sends comes first, so a long run that is cut short has covered it.
all=(styles image)
for d in "$top"/fuzz/corpus/*/; do
  case " ${all[*]} " in *" $(basename "$d") "*) ;; *) all+=("$(basename "$d")") ;; esac
done
if [ "$target" = all ]; then
  targets=("${all[@]}")
elif [ -d "$top/fuzz/corpus/$target" ]; then
  targets=("$target")
else
  echo "usage: $0 [all|${all[*]// /|}] [SECONDS]" >&2
  exit 2
fi
case "$seconds" in '' | *[!0-9]*) echo "SECONDS must be a number" >&2; exit 2 ;; esac

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the checkout, and the build folder left out of the key: a clone elsewhere
  # (CI under /tmp) finds what an earlier clone compiled.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
echo "== fuzz: building in $build"
if ! CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBOARD_SANITIZE=fuzzer -DBOARD_BUILD_TESTS=OFF -DBOARD_BUILD_BENCHMARKS=OFF \
    "${launcher[@]}" >/dev/null ||
   ! cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"; then
  echo "fuzz: the build failed"
  exit 1
fi

supp=$top/tests/sanitizers
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:print_stacktrace=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp:${UBSAN_OPTIONS:-}"

# Per target: its own libFuzzer flags, and the source files whose coverage the summary gives.
#
# styles: the entropic schedule counts a feature as rare up to 16 sightings instead of 255. It
# keeps at least the 100 rarest features either way, but with 255 the rare list of this target
# (its many board set-ups each reach their own code) grows to thousands, and each input scans it
# once for every feature it hits: about 40 % of the time in the short runs, which are all early
# phase. The cost to the search: an input whose features were each seen more than 16 times gets
# no extra energy from them; inputs reaching the rarest ones still do.
flags_for() {
  case "$1" in
    styles) echo -entropic_feature_frequency_threshold=16 ;;
  esac
}
covered_files_for() {
  case "$1" in
    styles) echo 'ZynBoardWork[A-Za-z]+\.cpp' ;;
    image) echo '(ProcessImage|SpotFinder|SpotClassifier|BlinkDecoder|CamTracks)\.cpp' ;;
  esac
}
# "FILE: covered/all edges, reached/all functions" per source file matching $1, from the
# COVERED_FUNC / UNCOVERED_FUNC lines of -print_coverage in the log $2.
coverage_summary() {
  awk -v files="$1" '
    /^(UN)?COVERED_FUNC: hits: [0-9]+ edges: [0-9]+\/[0-9]+ / {
      n = split($NF, where, "/"); file = where[n]; sub(/:[0-9]+$/, "", file)
      if (file !~ "^(" files ")$") next
      split($5, e, "/"); covered[file] += e[1]; all[file] += e[2]; funcs[file]++
      if (e[1] > 0) reached[file]++
    }
    END { for (f in all) printf "coverage: %-24s %5d/%-5d edges, %3d/%-3d functions\n", f, covered[f], all[f], reached[f], funcs[f] }
  ' "$2" | sort
}

failed=()
summary=()
for t in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$t
  work=$build/corpus/$t
  crashes=$build/crashes
  mkdir -p "$work" "$crashes"
  dict=()
  [ -f "$top/fuzz/dict/$t.dict" ] && dict=(-dict="$top/fuzz/dict/$t.dict")
  log=$build/fuzz-$t.log
  echo "== fuzz: $t, ${seconds} s"
  seeds=("$top/fuzz/corpus/$t")
  [ -d "$top/fuzz/regressions/$t" ] && seeds+=("$top/fuzz/regressions/$t")
  # The checked-in inputs once each, so a regression fails even if fuzzing would not reach it.
  if ! "$bin" -runs=0 -timeout=10 -artifact_prefix="$crashes/$t-" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    failed+=("$t")
    continue
  fi
  read -r -a flags <<<"$(flags_for "$t")"
  files=$(covered_files_for "$t")
  coverage=()
  [ -n "$files" ] && coverage=(-print_coverage=1)
  "$bin" "${dict[@]}" "${flags[@]}" "${coverage[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/$t-" "$work" "${seeds[@]}" \
    >>"$log" 2>&1
  rc=$?
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -ne 0 ]; then
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*deadly signal|.*Test unit written)' "$log" | head -n 20
    tail -n 60 "$log"
    failed+=("$t")
    summary+=("$t: FAILED (exit $rc) after ${runs:-?} executions, ${rate:-?} exec/s; log $log")
    # A long run under nice on a busy machine can be starved past the time limit. Whether the unit
    # also times out alone tells a hang from that; the run fails either way.
    unit=$(sed -n 's/.*Test unit written to \(.*-timeout-.*\)$/\1/p' "$log" | tail -n 1)
    if [ -n "$unit" ]; then
      if "$bin" -timeout=10 "$unit" >>"$log" 2>&1; then
        summary+=("  its timed-out unit runs within the limit alone: starved, or it needs the inputs before it")
      else
        summary+=("  its timed-out unit times out alone too: a hang")
      fi
    fi
  else
    summary+=("$t: ${rate:-?} exec/s, ${runs:-?} executions in ${seconds} s")
    # The learned inputs cut to a set that reaches the same: where state persists across inputs
    # (styles, image), the hit counts differ from run to run and each run kept a thousand more,
    # all replayed at the start of the next (3,500 took 3 of its 20 s). After the timed run.
    merged=$build/corpus/.$t-merged
    rm -rf "$merged" && mkdir -p "$merged"
    if "$bin" -merge=1 -timeout=10 "$merged" "$work" >"$log.merge" 2>&1; then
      rm -rf "$work" && mv "$merged" "$work"
    else
      rm -rf "$merged"
      summary+=("  (its learned inputs were not merged; log $log.merge)")
    fi
  fi
  while IFS= read -r line; do summary+=("  $line"); done < <(
    awk '/^fuzz-count:/ { if (!inblock) { n = 0; inblock = 1 } last[++n] = $0; next }
         { inblock = 0 } END { for (i = 1; i <= n; ++i) print last[i] }' "$log"
    [ -n "$files" ] && coverage_summary "$files" "$log")
done

echo "== fuzz results"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: every target ran clean"
