#!/usr/bin/env bash
# Installs the Debian packages Keyway needs to build, run and test. Safe to run again: it only
# installs what is missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config lld
  libsdl2-dev libbullet-dev libopenal-dev libepoxy-dev nlohmann-json3-dev libglm-dev libstb-dev libfreetype-dev
  fonts-dejavu-core xvfb xauth libgl1-mesa-dri libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libfuzzer-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi
