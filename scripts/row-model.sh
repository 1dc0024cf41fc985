#!/usr/bin/env bash
# Runs the seeded test of the commands by row against its model for long, on
# an already built build folder: each seed given, CASES cases each. Each
# case is a file with byte copies, shared ids and records without ids (one
# case in 25 a file of 2,001 to 2,600 records), a change of the program's
# own, a change of another program's and one command by row; a command must
# act on the record its list shows or write nothing, and leave every record
# it was not given as it stood. The test's judge reads the files by their
# layout, not through the program's readers.
#
#   scripts/row-model.sh [-B build-folder] CASES SEED...
#
# Default build folder: build.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [-B build-folder] CASES SEED..." >&2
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
[ $# -ge 2 ] || usage
cases=$1
shift
[[ "$cases" =~ ^[1-9][0-9]*$ ]] || usage
program="$build/tests/engine_tests"
if [ ! -x "$program" ]; then
  echo "$program is missing: build the target engine_tests first (see README.md)" >&2
  exit 2
fi
status=0
for seed in "$@"; do
  [[ "$seed" =~ ^[0-9]+$ ]] || usage
  echo "row model: seed $seed, $cases cases"
  VOREL_ROW_MODEL_SEED=$seed VOREL_ROW_MODEL_CASES=$cases "$program" --gtest_brief=1 \
    --gtest_filter='RowModel.ACommandByRowActsOnTheRecordItsListShowsOrWritesNothing' || status=1
done
exit "$status"
