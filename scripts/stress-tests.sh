#!/usr/bin/env bash
# Runs the tests that involve threads and timing on a busy machine: starts
# twice as many busy processes as there are cores, then runs the engine tests
# (ctest's engine label: the engine, platform and tool-window cores, the
# engine thread's among them) and the GUI tests (its gui label) of an already
# built build folder N times beside them, and stops at the first run that
# fails. The busy processes are ended on every way out of the script.
#
#   scripts/stress-tests.sh [-B build-folder] [-j ctest-jobs] N
#
# Default build folder: build; default ctest jobs: half the cores.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [-B build-folder] [-j ctest-jobs] N" >&2
  exit 2
}

build=build
cores=$(nproc)
jobs=$(((cores + 1) / 2))
while getopts "B:j:" opt; do
  case "$opt" in
    B) build=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || usage
runs=$1
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || usage
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || usage
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "$build is not a configured build folder: build it first (see README.md)" >&2
  exit 2
fi

# The busy processes and the running ctest with its tests are ended on every
# way out: a finished or failed run, an error, Ctrl-C or a signal to this
# script alone. ctest runs in the background in a process group of its own
# (its pid is the group's id), so that the script takes a signal at once and
# ends the tests with it.
busy_pids=()
ctest_pid=""
stop_all() {
  local pid
  if [ -n "$ctest_pid" ]; then
    kill -TERM -- "-$ctest_pid" 2>/dev/null || true
    wait "$ctest_pid" 2>/dev/null || true
  fi
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_pids=()
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

busy=$((2 * cores))
for _ in $(seq 1 "$busy"); do
  # A process that only burns processor time; it leaves by the signal.
  bash -c 'trap "exit 0" TERM; while :; do :; done' &
  busy_pids+=("$!")
done
echo "stress-tests: $busy busy processes on $cores cores; $runs run(s) of the engine and GUI tests in $build, $jobs at a time"

for run in $(seq 1 "$runs"); do
  echo "stress-tests: run $run of $runs (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  setsid ctest --test-dir "$build" -L '^(engine|gui)$' -j "$jobs" --output-on-failure &
  ctest_pid=$!
  status=0
  wait "$ctest_pid" || status=$?
  ctest_pid=""
  if [ "$status" -ne 0 ]; then
    echo "stress-tests: run $run failed" >&2
    exit 1
  fi
done
echo "stress-tests: all $runs run(s) passed"
