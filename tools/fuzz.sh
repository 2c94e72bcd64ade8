#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, a build of their own in build-fuzz) and runs each for
# the given number of seconds on its seed corpus. Usage: tools/fuzz.sh [seconds] [target...]
# (default 15 seconds, every target). Inputs found to crash are kept in build-fuzz/findings/<target>/
# and make the script fail. FUZZ_JOBS sets the build's parallel jobs. FUZZ_SEED fixes the random
# seed (and Qt's hash seed), so a run repeats the inputs of an earlier one with the same seed.
# FUZZ_PARALLEL sets how many targets fuzz at once (default: one a core). FUZZ_BUILD names a build
# folder configured with -DDZ_FUZZ_TARGETS=ON (the CI's) to fuzz from instead of build-fuzz.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-15}"
shift || true
build="${FUZZ_BUILD:-$top/build-fuzz}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(paradox filter local_sql settings archive rates update_package report_lists report_query library payroll dbf wmf zml rtf dos_records pin_text
    zest_sql transfer_conversion ledger_conversion cash_conversion sales_conversion service_answer)
fi
if [ -n "${FUZZ_BUILD:-}" ] && ! grep -q '^DZ_FUZZ_TARGETS:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "$build is not a build with the fuzz programs (-DDZ_FUZZ_TARGETS=ON)" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DDZ_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j "${FUZZ_JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${targets[@]}")
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
seed_args=()
if [ -n "${FUZZ_SEED:-}" ]; then
  seed_args=(-seed="$FUZZ_SEED")
  export QT_HASH_SEED=0
fi
# One fuzzer a core at a time (FUZZ_PARALLEL, default: every core); each keeps its own log, and the
# summaries are printed in the targets' order once all have ended.
run_one() {
  local t="$1" work="$build/corpus/$1" findings="$build/findings/$1" log="$build/fuzz_$1.log"
  mkdir -p "$work" "$findings"
  # The working corpus grows from the seeds; the seeds in the tree stay as they are.
  if "$build/tests/fuzz/fuzz_$t" "${seed_args[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$top/tests/fuzz/corpus/$t" >"$log" 2>&1; then
    echo ok >"$build/fuzz_$t.verdict"
  else
    echo failed >"$build/fuzz_$t.verdict"
  fi
}
parallel="${FUZZ_PARALLEL:-$(nproc)}"
rm -f "$build"/fuzz_*.verdict
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait || true
failed=0
for t in "${targets[@]}"; do
  log="$build/fuzz_$t.log"
  echo "== $t: ${seconds} s"
  if [ "$(cat "$build/fuzz_$t.verdict" 2>/dev/null)" = ok ]; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | tr '\n' ' '
    echo "corpus $(ls "$build/corpus/$t" | wc -l) inputs"
  else
    failed=1
    echo "FAILED: see $log and $build/findings/$t"
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -5 || true
  fi
done
exit $failed
