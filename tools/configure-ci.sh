#!/usr/bin/env bash
# Configures the CI's build (the sanitizers on every test) in the folder given (default build-ci).
# clang builds the sanitized tree in a fraction of gcc's time; the folders' libraries are shared,
# so each test program links only its own objects; the libraries keep -O1 (the tests spend their
# time in them), the test and bench programs' own code is built without optimisation and without
# line tables (a quarter of their compile time; gtest names its own file and line); the libraries
# keep line tables, enough for the sanitizers' file and line. The logic libraries carry the
# fuzzer's coverage marks, so the fuzz programs are built in the same tree.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-ci}"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DDZ_SANITIZE=ON -DDZ_SHARED_LAYERS=ON -DDZ_TEST_CXX_FLAGS="-O0 -g0" -DDZ_BUILD_BENCH=ON -DDZ_FUZZ_TARGETS=ON \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
