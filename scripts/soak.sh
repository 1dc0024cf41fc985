#!/usr/bin/env bash
# Runs the soak test of the real window for a long seeded random sequence of
# user actions, under an X server of its own, on an already built build
# folder. The seed is printed: the same seed and length replay the sequence.
#
#   scripts/soak.sh [-B build-folder] [SEED [LENGTH]]
#
# SEED: a number, or "random" (the default) for one drawn now; LENGTH: the
# number of actions (default 2000). Default build folder: build.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [-B build-folder] [SEED [LENGTH]]" >&2
  exit 2
}

build=build
while getopts "B:" opt; do
  case "$opt" in
    B) build=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 2 ] || usage
seed=${1:-random}
length=${2:-2000}
if [ "$seed" = random ]; then
  seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
fi
[[ "$seed" =~ ^[0-9]+$ ]] || usage
[[ "$length" =~ ^[1-9][0-9]*$ ]] || usage
program="$build/tests/gui/gui_app_tests"
if [ ! -x "$program" ]; then
  echo "$program is missing: build the target gui_app_tests first (see README.md)" >&2
  exit 2
fi

echo "soak: seed $seed, $length actions (replay: $0 -B $build $seed $length)"
VOREL_SOAK_SEED=$seed VOREL_SOAK_LENGTH=$length \
  tests/gui/xvfb_wrap.sh "$program" --gtest_filter='Soak.ASeededRandomSequenceOfUserActionsKeepsTheWindowConsistent'
