#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build, then a
# ThreadSanitizer build and an AddressSanitizer/UBSan build of the engine and
# its tests.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_WERROR=ON >/dev/null
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

# ThreadSanitizer: engine and tests only (no GUI, no benchmarks).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_WERROR=ON \
  -DVOREL_SANITIZE=thread -DVOREL_GUI=OFF -DVOREL_BENCH=OFF >/dev/null
cmake --build build-tsan
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs")

# AddressSanitizer and UBSan: engine and tests only, every finding fatal, leaks
# checked; the fuzz targets replay their corpora here.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_WERROR=ON \
  -DVOREL_SANITIZE=address -DVOREL_GUI=OFF -DVOREL_BENCH=OFF >/dev/null
cmake --build build-asan
(cd build-asan && ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs")
