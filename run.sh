#!/usr/bin/env bash
# Installs what is missing, builds, assembles the home folder and starts Vorel.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on: start it on a desktop, or headless with: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec build/home/vorel "$@"
