#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the sample game need.
# Safe to run again: it asks apt only when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libboost-dev libepoxy-dev libmojoshader-dev libstb-dev libjpeg62-turbo-dev
  libfaudio-dev libvorbis-dev libogg-dev
  googletest libgtest-dev libbenchmark-dev zlib1g-dev
  libegl1 libegl-mesa0 libgl1-mesa-dri
  clang-14 libclang-rt-14-dev
  angelscript-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
