#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build, then a
# ThreadSanitizer build and an AddressSanitizer/UBSan build of the engine and
# its tests. In each build ctest runs every test case as its own process, and
# then every engine test program runs once more as one process with its tests
# in a random order (the seed is printed): no test may depend on what ran
# before it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
jobs=$(nproc)

# Runs each engine test program of a build folder once more as one process,
# its tests in a random order; the arguments after the folder are a command
# (environment, wrappers) to run it under.
run_shuffled() {
  local dir=$1
  shift
  local program seed
  for program in "$dir"/tests/engine_tests; do
    seed=$((RANDOM % 99999 + 1))
    echo "$program as one process, shuffled with --gtest_random_seed=$seed"
    "$@" "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
  done
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_WERROR=ON >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")
run_shuffled build

# ThreadSanitizer: engine and tests only (no GUI, no benchmarks).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_WERROR=ON \
  -DVOREL_SANITIZE=thread -DVOREL_GUI=OFF -DVOREL_BENCH=OFF >/dev/null
cmake --build build-tsan
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs")
run_shuffled build-tsan env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" setarch "$(uname -m)" -R

# AddressSanitizer and UBSan: engine and tests only, every finding fatal; the
# fuzz targets replay their corpora here. The leak check at the end of a
# process scans the engine's large static tables (about a second), so it runs
# once per program: not in the per-test processes, but in the shuffled run of
# each engine test program and in each replay of a corpus.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_WERROR=ON \
  -DVOREL_SANITIZE=address -DVOREL_GUI=OFF -DVOREL_BENCH=OFF >/dev/null
cmake --build build-asan
asan="abort_on_error=1:strict_string_checks=1"
ubsan="halt_on_error=1:print_stacktrace=1"
(cd build-asan && ASAN_OPTIONS="detect_leaks=0:$asan" UBSAN_OPTIONS="$ubsan" \
  setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs" -E '^fuzz_')
(cd build-asan && ASAN_OPTIONS="detect_leaks=1:$asan" UBSAN_OPTIONS="$ubsan" \
  setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs" -R '^fuzz_')
run_shuffled build-asan env ASAN_OPTIONS="detect_leaks=1:$asan" UBSAN_OPTIONS="$ubsan" setarch "$(uname -m)" -R
