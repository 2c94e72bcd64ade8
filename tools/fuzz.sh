#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, a build of their own in build-fuzz) and runs each for
# the given number of seconds on its seed corpus. Usage: tools/fuzz.sh [seconds] [target...]
# (default 15 seconds, every target). Inputs found to crash are kept in build-fuzz/findings/<target>/
# and make the script fail. FUZZ_JOBS sets the build's parallel jobs. FUZZ_SEED fixes the random
# seed (and Qt's hash seed), so a run repeats the inputs of an earlier one with the same seed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-15}"
shift || true
build="$top/build-fuzz"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(paradox filter local_sql settings archive rates update_package report_lists report_query library payroll dbf wmf zml rtf dos_records pin_text
    zest_sql transfer_conversion ledger_conversion cash_conversion sales_conversion service_answer)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DDZ_FUZZ=ON >/dev/null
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
failed=0
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$work" "$findings"
  log="$build/fuzz_$t.log"
  echo "== $t: ${seconds} s"
  # The working corpus grows from the seeds; the seeds in the tree stay as they are.
  if "$build/tests/fuzz/fuzz_$t" "${seed_args[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$top/tests/fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | tr '\n' ' '
    echo "corpus $(ls "$work" | wc -l) inputs"
  else
    failed=1
    echo "FAILED: see $log and $findings"
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -5 || true
  fi
done
exit $failed
