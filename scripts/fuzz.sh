#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer, AddressSanitizer
# and UBSan, and runs each for a given time, adding the new inputs it finds to
# its corpus in tests/fuzz/corpus/<name>.
#
#   scripts/fuzz.sh [seconds per target] [target ...]
#
# Default: 60 seconds for every target. Inputs that break a target (crashes,
# failed checks, hangs, runaway memory) are kept in a folder of the run,
# build-fuzz/findings/<name>/run-<date>-XXXXXX, with the fuzzer's log; the
# folders are named at the end and the script then ends with status 1. A
# target's run that finds nothing leaves no folder, and the new inputs a run
# made go once they are in the corpus (they stay in the folder of a run whose
# merge failed). Nothing of an earlier run is removed: its findings stay until
# you remove them. Such inputs do not go into the corpus, which ctest replays:
# add one there together with the mend that makes it pass.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(puzzle_file record_frame defs set_notation batch_text bench_puzzles paste_grid bmp_convert record_clipboard paste_notation)
fi

# clang, and its runtime libraries (libFuzzer among them), which clang only
# recommends, so it must be named.
need=()
command -v clang++ >/dev/null || need+=(clang)
dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed" ||
  need+=(libclang-rt-14-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVOREL_SANITIZE=address -DVOREL_FUZZ=libfuzzer -DVOREL_GUI=OFF -DVOREL_BENCH=OFF >/dev/null
cmake --build "$build" --target home_fonts "${targets[@]/#/fuzz_}"

# Longest input per target: a few records of a puzzle file, one record, one
# preference record, texts.
max_len() {
  case "$1" in
    puzzle_file) echo 12128 ;;
    record_frame) echo 2000 ;;
    defs) echo 1024 ;;
    batch_text) echo 5248 ;;
    *) echo 4096 ;;
  esac
}

# Scratch files on a memory file system when there is one, in a folder of this
# run: children that the fuzzer ends leave theirs behind.
scratch_root=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch_root=/dev/shm
fi
scratch=$(mktemp -d "$scratch_root/vorel-fuzz-run-XXXXXX")

# True when a run's folder holds an input that broke its target.
holds_finding() {
  compgen -G "$1/crash-*" >/dev/null || compgen -G "$1/timeout-*" >/dev/null ||
    compgen -G "$1/oom-*" >/dev/null || compgen -G "$1/leak-*" >/dev/null
}

# A run's folder without a finding goes, with its target's folder and the
# findings folder once they are empty: only findings stay.
drop_run() {
  rm -rf "$1"
  rmdir "$(dirname "$1")" 2>/dev/null || true
  rmdir "$build/findings" 2>/dev/null || true
}

# The folder of the target that runs now; on an interruption it goes unless
# it holds a finding.
findings=""
leave() {
  rm -rf "$scratch"
  if [ -n "$findings" ] && [ -d "$findings" ] && ! holds_finding "$findings"; then
    drop_run "$findings"
  fi
}
trap leave EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
found=()
stamp=$(date +%Y%m%d-%H%M%S)
for name in "${targets[@]}"; do
  corpus=tests/fuzz/corpus/$name
  mkdir -p "$corpus" "$build/findings/$name"
  # A folder of this run's own: the findings of earlier runs stay as they are.
  findings=$(mktemp -d "$build/findings/$name/run-$stamp-XXXXXX")
  mkdir "$findings/new"
  echo "== $name: $seconds s"
  # Fork mode goes on after a finding, so that one known fault does not hide
  # the rest; the findings go to their own folder, the new inputs to the corpus.
  status=0
  run=(env TMPDIR="$scratch" setarch "$(uname -m)" -R "$build/tests/fuzz/fuzz_$name")
  "${run[@]}" "$findings/new" "$corpus" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$findings/log.txt" 2>&1 || status=$?
  tail -n 3 "$findings/log.txt"
  # Of the new inputs, a smallest set that reaches the code the corpus does not
  # goes in; an input that breaks the target on the way is a finding of the
  # run, kept in its folder (not in the working folder).
  before=$(find "$corpus" -type f | wc -l)
  merged=0
  "${run[@]}" -set_cover_merge=1 -use_counters=0 -max_len="$(max_len "$name")" -timeout=20 \
    -artifact_prefix="$findings/" "$corpus" "$findings/new" \
    >"$findings/merge.txt" 2>&1 || merged=$?
  if [ "$merged" -ne 0 ]; then
    status=$merged
  fi
  echo "corpus: $before -> $(find "$corpus" -type f | wc -l) inputs"
  # The new inputs are in the corpus now; a failed merge keeps them.
  if [ "$merged" -eq 0 ]; then
    rm -rf "$findings/new"
  fi
  if [ "$status" -ne 0 ] || holds_finding "$findings"; then
    found+=("$findings")
  else
    drop_run "$findings"
  fi
  findings=""
done

if [ ${#found[@]} -gt 0 ]; then
  echo "Findings (inputs and logs):"
  printf '  %s\n' "${found[@]}"
  exit 1
fi
echo "No findings."
