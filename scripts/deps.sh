#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; only
# what is missing, so a set-up machine goes through at once.
set -euo pipefail
packages=(libwxgtk3.2-dev libgtk-3-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev libgtest-dev googletest
          libbenchmark-dev libfreetype-dev fonts-dejavu-core xvfb xauth xdotool x11-utils openbox libx11-dev
          libglib2.0-dev pkg-config cmake ninja-build g++)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
