#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build, then a
# ThreadSanitizer build and an AddressSanitizer/UBSan build of the engine and
# its tests. In the normal build ctest runs every test case as its own process;
# in every build each engine test program also runs as one process with its
# tests in a random order (the seed is printed): no test may depend on what ran
# before it. In the sanitizer builds that one process is the engine tests' run
# under the sanitizer; their ctest runs the other programs (the fuzz
# replays). A one-process run keeps one core busy for long, so it goes on in
# the background beside the builds and tests that follow it (the normal
# build's ctest, with the GUI tests, runs first and alone); its output is kept
# in <program>.shuffled.log beside the program and shown at the end, where the
# script waits for every such run and fails when one failed.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
jobs=$(nproc)

# Starts each engine test program of a build folder once more as one process,
# its tests in a random order (the seed is printed), in the background with
# its output in <program>.shuffled.log; the arguments after the folder are a
# command (environment, wrappers that exec the program) to run it under.
# wait_shuffled waits for every such run, shows each output and fails when one
# failed. A run still going when the script stops is ended.
background_pids=()
background_logs=()
trap 'for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
start_shuffled() {
  local dir=$1
  shift
  local program seed log
  for program in "$dir"/tests/engine_tests; do
    seed=$((RANDOM % 99999 + 1))
    log="$program.shuffled.log"
    echo "$program as one process, shuffled with --gtest_random_seed=$seed" >"$log"
    "$@" "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >>"$log" 2>&1 &
    background_pids+=("$!")
    background_logs+=("$log")
  done
}
wait_shuffled() {
  local i failed=0
  for i in "${!background_pids[@]}"; do
    if wait "${background_pids[$i]}"; then
      cat "${background_logs[$i]}"
    else
      cat "${background_logs[$i]}"
      echo "FAILED: the run above (${background_logs[$i]})"
      failed=1
    fi
  done
  background_pids=()
  background_logs=()
  return "$failed"
}

tsan="halt_on_error=1 second_deadlock_stack=1"
asan="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
ubsan="halt_on_error=1:print_stacktrace=1"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_WERROR=ON >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")
start_shuffled build

# ThreadSanitizer: engine and tests only (no GUI, no benchmarks).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_WERROR=ON \
  -DVOREL_SANITIZE=thread -DVOREL_GUI=OFF -DVOREL_BENCH=OFF >/dev/null
cmake --build build-tsan
start_shuffled build-tsan env TSAN_OPTIONS="$tsan" setarch "$(uname -m)" -R
(cd build-tsan && TSAN_OPTIONS="$tsan" setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs" -LE '^engine$')

# AddressSanitizer and UBSan: engine and tests only, every finding fatal,
# leaks too; the fuzz targets replay their corpora here.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_WERROR=ON \
  -DVOREL_SANITIZE=address -DVOREL_GUI=OFF -DVOREL_BENCH=OFF >/dev/null
cmake --build build-asan
start_shuffled build-asan env ASAN_OPTIONS="$asan" UBSAN_OPTIONS="$ubsan" setarch "$(uname -m)" -R
(cd build-asan && ASAN_OPTIONS="$asan" UBSAN_OPTIONS="$ubsan" \
  setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs" -LE '^engine$')

wait_shuffled
