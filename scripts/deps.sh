#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velmora Movie need.
# Only missing packages are installed; through sudo when not root.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libmpv-dev libxcb1-dev
  # run
  fonts-ipafont-gothic
  # test: clips, X server, input, session bus
  ffmpeg xvfb xauth xdotool x11-utils dbus dbus-x11
  # window tests run under a real window manager, as every desktop has one
  openbox
  # a network share that stops answering, as a FUSE file system
  python3-fusepy fuse3
  # benchmarks: the mpv command-line player as the baseline
  mpv
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
echo "installing: ${missing[*]}" >&2
"${SUDO[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
