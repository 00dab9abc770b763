#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

PKGS=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev libcurl4-openssl-dev nlohmann-json3-dev libssl-dev
  libgumbo-dev libcpp-httplib-dev libsqlite3-dev libasio-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-paratype fonts-dejavu-core fonts-dejavu fonts-wqy-microhei fonts-symbola libfontconfig-dev
  sox libsox-fmt-mp3 lame librsvg2-bin
  xvfb xauth ca-certificates openssl
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all packages present"
fi
