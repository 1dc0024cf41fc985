#!/usr/bin/env bash
# Installs what is missing, builds, assembles the home folder and starts Vorel.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
if [ -x build/home/vorel ]; then
  exec build/home/vorel "$@"
fi
echo "Built the engine; the program has no window yet."
