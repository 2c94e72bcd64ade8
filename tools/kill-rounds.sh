#!/usr/bin/env bash
# Runs the kill tests (tests/foundation/kill_rounds_test.cpp) for as many rounds of each kind of
# work as asked: table posting, settings writes, archive restores, update installations; then as
# many kills of a multi-part bank export (tests/bankexport/export_crash_test.cpp). Usage:
#   tools/kill-rounds.sh [rounds of each kind] [gtest arguments...]
# Default 334 rounds each, over 1,600 kills in all; the gtest arguments go to the first program. Uses the CI build (build-ci, made if missing).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-334}"
shift || true
build="${DZ_BUILD:-$top/build-ci}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  "$top/tools/configure-ci.sh" "$build" >/dev/null
fi
cmake --build "$build" --target foundation_kill_rounds_test foundation_crash_child \
  bankexport_export_crash_test bankexport_crash_child
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
DZ_KILL_ROUNDS="$rounds" "$build/tests/foundation/foundation_kill_rounds_test" "$@"
DZ_KILL_ROUNDS="$rounds" "$build/tests/bankexport/bankexport_export_crash_test" \
  --gtest_filter='ExportCrashTest.KilledMultiPartRuns*'
